// tamvero-convert: its bytes equal the editor's writer for the same picture,
// its exit statuses and messages, and OUTPUT left alone whenever it fails.
#include "../picture/BmpBuilder.h"
#include "ConvertCommand.h"
#include "Headers.h"
#include "IoError.h"
#include "PhoneFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace tamvero;
using namespace bmptest;
namespace fs = std::filesystem;

namespace {

std::vector<std::uint8_t> ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteAll(const fs::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

struct Result {
    int status;
    std::string out;
    std::string err;
};

Result Convert(const std::vector<std::string>& args)
{
    std::ostringstream out;
    std::ostringstream err;
    const int status = RunConvert(args, out, err);
    return {status, out.str(), err.str()};
}

class ConvertTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::path(::testing::TempDir()) /
               ("convert-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    fs::path dir_;
};

// A 24-bit picture of the given size; black where `black` says, elsewhere
// colours that are nearly black, to show that only (0, 0, 0) counts.
std::string WritePicture(const std::string& path, int width, int height, bool (*black)(int, int))
{
    BmpParams p;
    p.width = width;
    p.height = height;
    p.pixel = [black](int x, int y) { return black(x, y) ? 0u : (x % 2 ? 0x010000u : 0x000001u); };
    WriteAll(path, WriteBmp(p));
    return path;
}

bool Pattern(int x, int y) { return (x * 7 + y * 3) % 5 == 0 || y == 0 || x == 0; }

// The editor's file for the same picture: a reset document painted pixel by
// pixel, saved with WritePhoneFile.
std::vector<std::uint8_t> EditorBytes(DocumentKind kind, int width, int height, bool (*black)(int, int),
                                      int frameCount, const std::string& path)
{
    PhoneDocument document(kind);
    for (int y = 0; y < std::min(height, document.height()); ++y)
        for (int x = 0; x < std::min(width, document.width()); ++x)
            if (black(x, y))
                document.SetPixel(x, y, Colour::Black);
    WritePhoneFile(document, path, frameCount);
    return ReadAll(path);
}

struct KindCase {
    const char* name;
    DocumentKind kind;
    std::vector<std::string> frameArgs;
    int frameCount;  // what the file must hold
};

std::ostream& operator<<(std::ostream& out, const KindCase& c)
{
    out << c.name;
    for (const auto& a : c.frameArgs)
        out << ' ' << a;
    return out;
}

class ConvertKindTest : public ConvertTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(ConvertKindTest, BytesEqualTheEditorsFile)
{
    const KindCase& c = GetParam();
    // Larger than every kind, and smaller than every kind.
    for (const auto& [w, h] : {std::pair{130, 70}, std::pair{50, 10}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        const std::string input = WritePicture(Path("in.BMP"), w, h, Pattern);
        std::vector<std::string> args = c.frameArgs;
        args.insert(args.end(), {c.name, input, Path("out")});
        const Result r = Convert(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "");
        const auto bytes = ReadAll(Path("out"));
        EXPECT_EQ(bytes.size(), LayoutOf(c.kind).fileBytes);
        EXPECT_EQ(bytes, EditorBytes(c.kind, w, h, Pattern, c.frameCount, Path("expected")));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ConvertKindTest,
    ::testing::Values(KindCase{"picture-message", DocumentKind::PictureMessage, {}, 0},
                      KindCase{"picture-message", DocumentKind::PictureMessage, {"--frames", "7"}, 0},  // ignored
                      KindCase{"operator-logo", DocumentKind::OperatorLogo, {}, 0},
                      KindCase{"screen", DocumentKind::Screen, {}, 19},
                      KindCase{"screen", DocumentKind::Screen, {"--frames", "7"}, 7},
                      KindCase{"screen", DocumentKind::Screen, {"--frames=0"}, 0},
                      KindCase{"menu", DocumentKind::Menu, {}, 4},
                      KindCase{"menu", DocumentKind::Menu, {"--frames", "255"}, 255}));

TEST_F(ConvertTest, OptionsMayFollowTheArguments)
{
    const std::string input = WritePicture(Path("in.bmp"), 112, 64, Pattern);
    ASSERT_EQ(Convert({"screen", input, Path("out"), "--frames", "3"}).status, 0);
    EXPECT_EQ(ReadAll(Path("out"))[kFrameCountOffset], 3);
}

TEST_F(ConvertTest, HelpGoesToStandardOutput)
{
    for (const char* help : {"--help", "-h"}) {
        const Result r = Convert({help});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, ConvertUsage());
        EXPECT_EQ(r.err, "");
    }
}

// Bad usage: exit 2, the reason and the usage on standard error, no file.
class UsageTest : public ConvertTest, public ::testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(UsageTest, ExitsWithStatus2)
{
    std::vector<std::string> args = GetParam();
    const std::string input = WritePicture(Path("in.bmp"), 8, 8, Pattern);
    for (std::string& a : args) {
        if (a == "IN")
            a = input;
        if (a == "OUT")
            a = Path("out");
    }
    const Result r = Convert(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("tamvero-convert: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(ConvertUsage()), std::string::npos);
    EXPECT_FALSE(fs::exists(Path("out")));
}

INSTANTIATE_TEST_SUITE_P(
    Usage, UsageTest,
    ::testing::Values(std::vector<std::string>{}, std::vector<std::string>{"screen"},
                      std::vector<std::string>{"screen", "IN"},
                      std::vector<std::string>{"screen", "IN", "OUT", "extra"},
                      std::vector<std::string>{"wallpaper", "IN", "OUT"},
                      std::vector<std::string>{"Screen", "IN", "OUT"},
                      std::vector<std::string>{"--frames", "256", "screen", "IN", "OUT"},
                      std::vector<std::string>{"--frames", "-1", "screen", "IN", "OUT"},
                      std::vector<std::string>{"--frames", "+5", "screen", "IN", "OUT"},
                      std::vector<std::string>{"--frames", "1.5", "screen", "IN", "OUT"},
                      std::vector<std::string>{"--frames", "", "screen", "IN", "OUT"},
                      std::vector<std::string>{"--frames", "99999999999999999999", "screen", "IN", "OUT"},
                      std::vector<std::string>{"--frames", "x", "menu", "IN", "OUT"},
                      std::vector<std::string>{"--frames=", "menu", "IN", "OUT"},
                      std::vector<std::string>{"--frames", "1", "--frames", "2", "menu", "IN", "OUT"},
                      std::vector<std::string>{"screen", "IN", "OUT", "--frames"},
                      std::vector<std::string>{"--verbose", "screen", "IN", "OUT"}));

// A failed import or save: exit 1, the editor's message with its full stop
// rule, and OUTPUT neither created nor changed.
struct FailureCase {
    const char* what;
    const char* inputName;
    std::vector<std::uint8_t> inputBytes;  // empty: the input is not created
    const char* expected;                  // "@" stands for the input's name
};

std::ostream& operator<<(std::ostream& out, const FailureCase& c) { return out << c.what; }

class FailureTest : public ConvertTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailureTest, LeavesOutputAlone)
{
    const FailureCase& c = GetParam();
    const std::string input = Path(c.inputName);
    if (!c.inputBytes.empty())
        WriteAll(input, c.inputBytes);
    std::string expected = c.expected;
    if (const auto at = expected.find('@'); at != std::string::npos)
        expected.replace(at, 1, input);

    // No output yet: none is created.
    Result r = Convert({"screen", input, Path("new")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, expected + "\n");
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(fs::exists(Path("new")));

    // An existing output keeps its bytes.
    const std::vector<std::uint8_t> old = {'o', 'l', 'd'};
    WriteAll(Path("old"), old);
    r = Convert({"menu", input, Path("old")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(ReadAll(Path("old")), old);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, FailureTest,
    ::testing::Values(
        FailureCase{"missing input", "missing.bmp", {}, "Cannot open file @."},
        // Ends in ')', so no full stop is added.
        FailureCase{"not a bmp name", "picture.png", {'B', 'M'}, "Unknown picture file extension (.png)"},
        FailureCase{"no extension", "picture", {'B', 'M'}, "Unknown picture file extension (.)"},
        FailureCase{"short file", "short.bmp", {'B', 'M', 0, 0}, "Stream read error."},
        FailureCase{"not a bitmap", "text.bmp", std::vector<std::uint8_t>(40, 'x'), "Bitmap image is not valid."}));

TEST_F(ConvertTest, FailedSaveReportsTheWritersMessage)
{
    const std::string input = WritePicture(Path("in.bmp"), 72, 28, Pattern);
    const std::string output = Path("no/such/folder/out");
    std::string writerMessage;
    try {
        PhoneDocument document(DocumentKind::OperatorLogo);
        WritePhoneFile(document, output, 0);
    } catch (const IoError& e) {
        writerMessage = e.what();
    }
    ASSERT_NE(writerMessage, "");
    const Result r = Convert({"operator-logo", input, output});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, AsShown(writerMessage) + "\n");
    EXPECT_FALSE(fs::exists(output));
}

TEST_F(ConvertTest, EmptyBmpGivesABlankPicture)
{
    WriteAll(Path("empty.bmp"), {});
    ASSERT_EQ(Convert({"picture-message", Path("empty.bmp"), Path("out")}).status, 0);
    PhoneDocument blank(DocumentKind::PictureMessage);
    const auto expected = PackPhoneFile(blank, 0);
    EXPECT_EQ(ReadAll(Path("out")), std::vector<std::uint8_t>(expected.begin(), expected.end()));
}

TEST(AsShown, AddsAFullStopAfterCharactersAboveIt)
{
    EXPECT_EQ(AsShown("Stream read error"), "Stream read error.");
    EXPECT_EQ(AsShown("Unknown picture file extension (.)"), "Unknown picture file extension (.)");
    EXPECT_EQ(AsShown("Cannot open file a."), "Cannot open file a.");  // '.' is not above itself
    EXPECT_EQ(AsShown("Cannot open file 1"), "Cannot open file 1.");
    EXPECT_EQ(AsShown("Cannot open file a-"), "Cannot open file a-");  // '-' is below '.'
}

// The installed program itself: main() hands over its arguments and status.
TEST(ConvertProgram, ExitStatusesReachTheShell)
{
    auto status = [](const std::string& args) {
        const int raw = std::system((std::string("'") + TAMVERO_CONVERT_EXE + "' " + args + " >/dev/null 2>&1").c_str());
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    };
    EXPECT_EQ(status("--help"), 0);
    EXPECT_EQ(status("screen /no/such/file.bmp /no/such/out"), 1);
    EXPECT_EQ(status("screen"), 2);
}

}  // namespace
