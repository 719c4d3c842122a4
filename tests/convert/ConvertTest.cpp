// tamvero-convert: its bytes equal the editor's writer for the same picture,
// phone files and BMPs in both directions, its exit statuses and messages, and
// OUTPUT left alone whenever it fails.
#include "../picturefiles/BmpBuilder.h"
#include "BmpReader.h"
#include "ConvertCommand.h"
#include "Headers.h"
#include "IoError.h"
#include "PhoneFile.h"

#include "../ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>
#ifndef _WIN32
#include "../ChildProcess.h"

#include <csignal>
#include <fcntl.h>
#include <cerrno>
#include <cstring>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <sys/wait.h>
#endif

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
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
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
               ("convert-" + std::to_string(::getpid()) + "-" + scratch::TestName());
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
std::vector<std::uint8_t> EditorBytes(DocumentKind kind, int width, int height,
                                      bool (*black)(int, int), int frameCount,
                                      const std::string& path)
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
    ::testing::Values(
        KindCase{"picture-message", DocumentKind::PictureMessage, {}, 0},
        KindCase{"picture-message", DocumentKind::PictureMessage, {"--frames", "7"}, 0},  // ignored
        KindCase{"operator-logo", DocumentKind::OperatorLogo, {}, 0},
        KindCase{"screen", DocumentKind::Screen, {}, 19},
        KindCase{"screen", DocumentKind::Screen, {"--frames", "7"}, 7},
        KindCase{"screen", DocumentKind::Screen, {"--frames=0"}, 0},
        KindCase{"menu", DocumentKind::Menu, {}, 4},
        KindCase{"menu", DocumentKind::Menu, {"--frames", "255"}, 255}));

// A phone file as INPUT, for each kind, saved with a frame count that is not
// the kind's default, so that a count falling back to the default shows.
struct PhoneCase {
    const char* name;
    DocumentKind kind;
    int storedFrames;   // what the saved file holds
    const char* words;  // a file of the kind, as messages name it
};

std::ostream& operator<<(std::ostream& out, const PhoneCase& c) { return out << c.name; }

constexpr PhoneCase kPhoneCases[] = {
    {"picture-message", DocumentKind::PictureMessage, 0, "a picture message file"},
    {"operator-logo", DocumentKind::OperatorLogo, 0, "an operator logo file"},
    {"screen", DocumentKind::Screen, 7, "a screen file"},
    {"menu", DocumentKind::Menu, 0, "a menu file"},
};

bool HasFrames(DocumentKind kind) { return DefaultFrameCount(kind) != 0; }

class PhoneInputTest : public ConvertTest, public ::testing::WithParamInterface<PhoneCase> {
protected:
    // A saved file of the case's kind, painted with Pattern; its bytes.
    std::vector<std::uint8_t> Save(const std::string& path) const
    {
        return EditorBytes(GetParam().kind, 200, 200, Pattern, GetParam().storedFrames, path);
    }
};

TEST_P(PhoneInputTest, ToPhoneFileKeepsItsBytesAndFrameCount)
{
    const PhoneCase& c = GetParam();
    // The content decides, not the name.
    const std::string input = Path("saved.BMP");
    const auto saved = Save(input);

    Result r = Convert({c.name, input, Path("copy")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    EXPECT_EQ(ReadAll(Path("copy")), saved);

    r = Convert({"--frames", "200", c.name, input, Path("copy")});
    ASSERT_EQ(r.status, 0) << r.err;
    auto expected = saved;
    if (HasFrames(c.kind))
        expected[kFrameCountOffset] = 200;
    EXPECT_EQ(ReadAll(Path("copy")), expected);
}

TEST_P(PhoneInputTest, ToBmpAndBack)
{
    const PhoneCase& c = GetParam();
    const std::string input = Path("saved");
    const auto saved = Save(input);
    const KindLayout layout = LayoutOf(c.kind);

    const std::string bmp = Path("look.Bmp");
    Result r = Convert({c.name, input, bmp});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    const auto bytes = ReadAll(bmp);
    ASSERT_GT(bytes.size(), 28u);
    EXPECT_EQ(bytes[28], 1) << "bits per pixel";

    const BmpArea area = ReadBmpArea(bmp, layout.width + 1, layout.height + 1);
    EXPECT_EQ(area.pictureWidth, layout.width);
    EXPECT_EQ(area.pictureHeight, layout.height);
    for (int y = 0; y < layout.height; ++y)
        for (int x = 0; x < layout.width; ++x)
            ASSERT_EQ(area.IsBlack(x, y), Pattern(x, y)) << "at " << x << ", " << y;

    // A BMP carries no frame count: give the saved one back.
    const std::string frames = std::to_string(c.storedFrames);
    r = Convert({"--frames", frames, c.name, bmp, Path("again")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadAll(Path("again")), saved);
}

// Every other KIND refuses the file: exit 1, a message naming both kinds, and
// no output of either sort.
TEST_P(PhoneInputTest, AnotherKindIsRefused)
{
    const PhoneCase& c = GetParam();
    const std::string input = Path("saved.bmp");
    Save(input);
    const std::vector<std::uint8_t> old = {'o', 'l', 'd'};
    WriteAll(Path("old.bmp"), old);
    for (const PhoneCase& other : kPhoneCases) {
        if (other.kind == c.kind)
            continue;
        SCOPED_TRACE(other.name);
        for (const char* output : {"new", "new.bmp"}) {
            const Result r = Convert({other.name, input, Path(output)});
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, input + " is " + c.words + ", not " + other.words + ".\n");
            EXPECT_FALSE(fs::exists(Path(output)));
        }
        EXPECT_EQ(Convert({other.name, input, Path("old.bmp")}).status, 1);
        EXPECT_EQ(ReadAll(Path("old.bmp")), old);
    }
}

// Without KIND a handset file's content gives it: back to a BMP of the
// kind's size and pixels, or copied with another frame count where the kind
// has one. The name says nothing (a photo's extension, none at all).
TEST_P(PhoneInputTest, WithoutKindTheContentGivesIt)
{
    const PhoneCase& c = GetParam();
    const KindLayout layout = LayoutOf(c.kind);
    for (const char* name : {"saved", "saved.jpg"}) {
        SCOPED_TRACE(name);
        const std::string input = Path(name);
        const auto saved = Save(input);

        const std::string bmp = Path("look.bmp");
        Result r = Convert({input, bmp});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out + r.err, "");
        const BmpArea area = ReadBmpArea(bmp, layout.width + 1, layout.height + 1);
        EXPECT_EQ(area.pictureWidth, layout.width);
        EXPECT_EQ(area.pictureHeight, layout.height);
        for (int y = 0; y < layout.height; ++y)
            for (int x = 0; x < layout.width; ++x)
                ASSERT_EQ(area.IsBlack(x, y), Pattern(x, y)) << "at " << x << ", " << y;

        r = Convert({"--frames", "200", input, Path("copy")});
        ASSERT_EQ(r.status, 0) << r.err;
        auto expected = saved;
        if (HasFrames(c.kind))
            expected[kFrameCountOffset] = 200;
        EXPECT_EQ(ReadAll(Path("copy")), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, PhoneInputTest, ::testing::ValuesIn(kPhoneCases));

// Without KIND, INPUT must be a handset file: anything else is refused with
// exit 1 and no output, a missing file as one that cannot be opened.
TEST_F(ConvertTest, WithoutKindOnlyAHandsetFileIsTaken)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;  // empty: not created
        const char* expected;             // @ is INPUT's path
    };
    const std::vector<std::uint8_t> almostScreen(LayoutOf(DocumentKind::Screen).fileBytes, 0);
    const Case cases[] = {
        {"in.bmp", ReadAll(WritePicture(Path("picture.bmp"), 8, 8, Pattern)),
         "@ is not a picture message, operator logo, screen or menu file."},
        {"in.scr", almostScreen, "@ is not a picture message, operator logo, screen or menu file."},
        {"missing.scr", {}, "Cannot open file @."},
        {"нет.jpg", {}, "Cannot open file @."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = Path(c.name);
        if (!c.bytes.empty())
            WriteAll(input, c.bytes);
        std::string expected = c.expected;
        expected.replace(expected.find('@'), 1, input);
        for (const char* output : {"out.bmp", "out"}) {
            const Result r = Convert({input, Path(output)});
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, expected + "\n");
            EXPECT_FALSE(fs::exists(Path(output)));
        }
    }
}

// BMP in, BMP out: the document's area of the picture, in one bit.
TEST_F(ConvertTest, BmpToBmpGivesTheDocumentsArea)
{
    for (const auto& [name, kind] : {std::pair{"screen", DocumentKind::Screen},
                                     std::pair{"operator-logo", DocumentKind::OperatorLogo}}) {
        SCOPED_TRACE(name);
        const KindLayout layout = LayoutOf(kind);
        // Larger than the document one way, smaller the other: outside is white.
        const std::string input = WritePicture(Path("in.bmp"), 130, layout.height - 3, Pattern);
        const Result r = Convert({name, input, Path("out.BMP")});
        ASSERT_EQ(r.status, 0) << r.err;
        const BmpArea area = ReadBmpArea(Path("out.BMP"), layout.width, layout.height);
        EXPECT_EQ(area.pictureWidth, layout.width);
        EXPECT_EQ(area.pictureHeight, layout.height);
        for (int y = 0; y < layout.height; ++y)
            for (int x = 0; x < layout.width; ++x)
                ASSERT_EQ(area.IsBlack(x, y), y < layout.height - 3 && Pattern(x, y))
                    << "at " << x << ", " << y;
    }
}

TEST(IsBmpName, LooksAtTheEndOfTheNameOnly)
{
    for (const char* name : {"out.bmp", "OUT.BMP", "a/b.bMp", ".bmp", "dir.scr/x.bmp"})
        EXPECT_TRUE(IsBmpName(name)) << name;
    for (const char* name :
         {"out", "outbmp", "out.bm", "out.bmp.scr", "out.bmpx", "dir.bmp/out", "bmp", ""})
        EXPECT_FALSE(IsBmpName(name)) << name;
}

TEST_F(ConvertTest, OptionsMayFollowTheArguments)
{
    const std::string input = WritePicture(Path("in.bmp"), 112, 64, Pattern);
    ASSERT_EQ(Convert({"screen", input, Path("out"), "--frames", "3"}).status, 0);
    EXPECT_EQ(ReadAll(Path("out"))[kFrameCountOffset], 3);
}

// A phone-logo picture as INPUT is placed at the top left, as the editor's
// Open places it; OUTPUT's extension picks the format written.
TEST_F(ConvertTest, PhoneLogoFormatsInAndOut)
{
    // A plain PBM written here, 10 x 3, smaller than the page.
    const std::string pbm =
        "P1\n10 3\n1 0 0 0 0 0 0 0 0 1\n0 1 0 0 0 0 0 0 0 0\n1 0 1 0 0 0 0 0 0 1\n";
    WriteAll(Path("in.pbm"), std::vector<std::uint8_t>(pbm.begin(), pbm.end()));
    const auto black = [](int x, int y) {
        return (y == 0 && (x == 0 || x == 9)) || (y == 1 && x == 1) ||
               (y == 2 && (x == 0 || x == 2 || x == 9));
    };
    const Result toScreen = Convert({"screen", Path("in.pbm"), Path("out.scr")});
    EXPECT_EQ(toScreen.status, 0) << toScreen.err;
    EXPECT_EQ(ReadAll(Path("out.scr")),
              EditorBytes(DocumentKind::Screen, 10, 3, +black, 19, Path("editor.scr")));

    // The operator's code in the NOL header, low bytes first: 244 = 0xF4.
    const Result toNol =
        Convert({"--netcode", "244-05", "operator-logo", Path("in.pbm"), Path("out.NOL")});
    EXPECT_EQ(toNol.status, 0) << toNol.err;
    const std::vector<std::uint8_t> nol = ReadAll(Path("out.NOL"));
    ASSERT_EQ(nol.size(), 20u + 72 * 14);
    EXPECT_EQ(std::vector<std::uint8_t>(nol.begin(), nol.begin() + 14),
              (std::vector<std::uint8_t>{'N', 'O', 'L', 0, 1, 0, 0xF4, 0, 5, 0, 72, 0, 14, 0}));
    EXPECT_EQ(std::string(nol.begin() + 20, nol.begin() + 30), "1000000001");
    EXPECT_EQ(std::string(nol.begin() + 92, nol.begin() + 102), "0100000000");

    // And back: the NOL read as INPUT, written as a plain PBM.
    const Result toPbm = Convert({"--plain", "operator-logo", Path("out.NOL"), Path("back.pbm")});
    EXPECT_EQ(toPbm.status, 0) << toPbm.err;
    const std::vector<std::uint8_t> back = ReadAll(Path("back.pbm"));
    EXPECT_EQ(std::string(back.begin(), back.begin() + 19), "P1\n72 14\n1000000001");
}

TEST_F(ConvertTest, HelpGoesToStandardOutput)
{
    for (const char* extension : {".nol", ".ngg", ".nlm", ".nsl", ".npm", ".otb", ".wbmp", ".pbm",
                                  ".png", "--netcode MCC-MNC", "--plain"})
        EXPECT_NE(ConvertUsage().find(extension), std::string::npos) << extension;
    for (const char* help : {"--help", "-h"}) {
        const Result r = Convert({help});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, ConvertUsage());
        EXPECT_EQ(r.err, "");
    }
}

// Bad usage: exit 2, on standard error the reason, the usage's one line and
// where to read more (not the whole help), no file.
class UsageTest : public ConvertTest,
                  public ::testing::WithParamInterface<std::vector<std::string>> {};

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
    const std::string hint =
        "\nUsage: tamvero-convert [OPTIONS] [PICTURE OPTIONS] [KIND] INPUT OUTPUT\n"
        "Try 'tamvero-convert --help' for more information.\n";
    ASSERT_GE(r.err.size(), hint.size());
    EXPECT_EQ(r.err.substr(r.err.size() - hint.size()), hint) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 3) << r.err;
    EXPECT_FALSE(fs::exists(Path("out")));
}

INSTANTIATE_TEST_SUITE_P(
    Usage, UsageTest,
    ::testing::Values(
        std::vector<std::string>{}, std::vector<std::string>{"screen"},
        std::vector<std::string>{"IN"},
        // A KIND and one file: the file is what is missing.
        std::vector<std::string>{"screen", "IN"}, std::vector<std::string>{"menu", "OUT"},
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
        std::vector<std::string>{"--netcode", "1000-01", "operator-logo", "IN", "OUT"},
        std::vector<std::string>{"--netcode", "244-100", "operator-logo", "IN", "OUT"},
        std::vector<std::string>{"--netcode", "244", "operator-logo", "IN", "OUT"},
        std::vector<std::string>{"--netcode=244 05", "operator-logo", "IN", "OUT"},
        std::vector<std::string>{"screen", "IN", "OUT", "--frames"},
        std::vector<std::string>{"--verbose", "screen", "IN", "OUT"},
        std::vector<std::string>{"--dither", "bayer", "screen", "IN", "OUT"},
        std::vector<std::string>{"--fit", "centre", "screen", "IN", "OUT"},
        std::vector<std::string>{"--threshold", "256", "screen", "IN", "OUT"},
        std::vector<std::string>{"--threshold", "-1", "screen", "IN", "OUT"},
        std::vector<std::string>{"--threshold", "9", "--dither", "ordered", "screen", "IN", "OUT"},
        std::vector<std::string>{"--detail", "101", "screen", "IN", "OUT"},
        std::vector<std::string>{"--detail", "-1", "screen", "IN", "OUT"},
        std::vector<std::string>{"--detail", "50", "--dither", "atkinson", "screen", "IN", "OUT"},
        std::vector<std::string>{"--detail", "5", "--threshold", "9", "screen", "IN", "OUT"},
        std::vector<std::string>{"--brightness", "101", "screen", "IN", "OUT"},
        std::vector<std::string>{"--contrast=-101", "screen", "IN", "OUT"},
        std::vector<std::string>{"--contrast", "--", "screen", "IN", "OUT"},
        std::vector<std::string>{"--invert", "--invert", "screen", "IN", "OUT"},
        std::vector<std::string>{"--invert=yes", "screen", "IN", "OUT"},
        std::vector<std::string>{"screen", "IN", "OUT", "--dither"}));

// A failed import or save: exit 1, the editor's message with its full stop
// rule, and OUTPUT neither created nor changed.
struct FailureCase {
    const char* what;
    const char* inputName;
    std::vector<std::uint8_t> inputBytes;  // empty: the input is not created
    const char* expected;                  // "@" stands for the input's name
};

std::ostream& operator<<(std::ostream& out, const FailureCase& c) { return out << c.what; }

std::vector<std::uint8_t> AlmostScreenFile()
{
    PhoneDocument document(DocumentKind::Screen);
    const auto image = PackPhoneFile(document, 19);
    std::vector<std::uint8_t> bytes(image.begin(), image.end());
    bytes.back() = 1;
    return bytes;
}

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
        // A missing INPUT is said to be one, whatever its name: not a
        // message about its extension.
        FailureCase{"missing input of another extension", "missing.jpg", {}, "Cannot open file @."},
        FailureCase{"missing input, the name intact", "нет.jpg", {}, "Cannot open file @."},
        FailureCase{"missing input without an extension", "нет", {}, "Cannot open file @."},
        FailureCase{"missing phone-logo file", "missing.nol", {}, "Cannot open file @."},
        // Ends in ')', so no full stop is added.
        FailureCase{
            "not a bmp name", "picture.jpg", {'B', 'M'}, "Unknown picture file extension (.jpg)"},
        // A BMP by its content, under any name but .bmp: Import's rule and
        // words, as for a .jpg, whatever the name's format.
        FailureCase{"bmp named png",
                    "picture.bmp.png",
                    {'B', 'M'},
                    "Unknown picture file extension (.png)"},
        FailureCase{
            "bmp named nol", "picture.nol", {'B', 'M'}, "Unknown picture file extension (.nol)"},
        // A one-bit format's extension on what has no signature: read exactly,
        // its fault named.
        FailureCase{"text named png",
                    "picture.png",
                    {'t', 'e', 'x', 't'},
                    "Cannot read @: it is not a PNG file (it does not begin with \\x89PNG)"},
        FailureCase{"no extension", "picture", {'B', 'M'}, "Unknown picture file extension (.)"},
        FailureCase{"short file", "short.bmp", {'B', 'M', 0, 0}, "Stream read error."},
        FailureCase{"not a bitmap", "text.bmp", std::vector<std::uint8_t>(40, 'x'),
                    "Bitmap image is not valid."},
        // Not quite a phone file (a screen file's length and header, but not
        // ending in 0): left to the BMP import, whose messages stay its own.
        FailureCase{"almost a screen file named .bmp", "almost.bmp", AlmostScreenFile(),
                    "Bitmap image is not valid."},
        FailureCase{"almost a screen file", "almost.scr", AlmostScreenFile(),
                    "Unknown picture file extension (.scr)"}));

#ifndef _WIN32
// An INPUT that is there but cannot be read, whatever its name: a FIFO (which
// must not block), a device, a folder, a file without read permission. Each
// conversion runs in a child process with a time limit, as nobody when the
// tests run as root, whom permissions do not bind.
TEST_F(ConvertTest, UnreadableInputIsSaidSoWhateverItsName)
{
    const std::string fifoBmp = Path("fifo.bmp");
    const std::string fifoPng = Path("fifo.png");
    ASSERT_EQ(::mkfifo(fifoBmp.c_str(), 0666), 0);
    ASSERT_EQ(::mkfifo(fifoPng.c_str(), 0666), 0);
    const std::string zero = Path("zero.bmp");
    const std::string random = Path("random.scr");
    fs::create_symlink("/dev/zero", zero);
    fs::create_symlink("/dev/urandom", random);
    const std::string folder = Path("folder.txt");
    fs::create_directories(folder);
    const std::string locked = Path("locked.png");
    WriteAll(locked, {'B', 'M'});
    ::chmod(locked.c_str(), 0);

    for (const std::string& input : {fifoBmp, fifoPng, zero, random, folder, locked}) {
        SCOPED_TRACE(input);
        const std::string outcome = childtest::InChild([&] {
            if (::geteuid() == 0)
                childtest::DropRoot();
            const Result r = Convert({"screen", input, Path("out")});
            return std::to_string(r.status) + " " + r.err;
        });
        EXPECT_EQ(outcome, "1 Cannot open file " + input + ".\n");
        EXPECT_FALSE(fs::exists(Path("out")));
    }
}
#endif

TEST_F(ConvertTest, FailedSaveNamesOutputWithTheWritersMessage)
{
    const std::string input = WritePicture(Path("in.bmp"), 72, 28, Pattern);
    for (const char* name : {"no/such/folder/out", "no/such/folder/out.bmp"}) {
        SCOPED_TRACE(name);
        const std::string output = Path(name);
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
        EXPECT_EQ(r.err, "tamvero-convert: " + output + ": " + WithFullStop(writerMessage) + "\n");
        EXPECT_FALSE(fs::exists(output));
    }
#ifndef _WIN32  // a device that is always full
    const Result full = Convert({"operator-logo", input, "/dev/full"});
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, "tamvero-convert: /dev/full: Disk full.\n");
#endif
}

TEST_F(ConvertTest, EmptyBmpGivesABlankPicture)
{
    WriteAll(Path("empty.bmp"), {});
    ASSERT_EQ(Convert({"picture-message", Path("empty.bmp"), Path("out")}).status, 0);
    PhoneDocument blank(DocumentKind::PictureMessage);
    const auto expected = PackPhoneFile(blank, 0);
    EXPECT_EQ(ReadAll(Path("out")), std::vector<std::uint8_t>(expected.begin(), expected.end()));
}

// OUTPUT naming INPUT's own file, through any link, is refused before
// anything is written: the input would be gone.
TEST_F(ConvertTest, OutputThatIsTheInputIsRefused)
{
    const std::string input = WritePicture(Path("photo.bmp"), 112, 64, Pattern);
    const std::vector<std::uint8_t> before = ReadAll(input);
    fs::create_hard_link(input, Path("hard.bmp"));
    std::vector<std::string> outputs = {input, Path("hard.bmp"),
                                        (dir_ / "." / "photo.bmp").string()};
#ifndef _WIN32  // a Windows user may not make symbolic links (nor can mingw's library)
    fs::create_symlink("photo.bmp", Path("link.bmp"));
    outputs.push_back(Path("link.bmp"));
#endif
    for (const std::string& output : outputs) {
        SCOPED_TRACE(output);
        const Result r = Convert({"--fit", "fill", "screen", input, output});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "tamvero-convert: " + output + ": OUTPUT is the INPUT file.\n");
        EXPECT_EQ(ReadAll(input), before);
    }
}

#ifndef _WIN32
// The installed program, run as a shell runs it: `in` as its standard input
// (-1: this process's), `out` as its standard output, under a file-size
// limit, with SIGPIPE and SIGXFSZ at their default actions, which end a
// program that does not ignore them.
struct ProgramRun {
    int status;  // the exit status, or 128 + the signal that ended it
    std::string err;
};

ProgramRun RunProgram(const std::vector<std::string>& args, int in, int out,
                      rlim_t fileSizeLimit = RLIM_INFINITY)
{
    int errors[2];
    if (::pipe(errors) != 0)
        return {-1, "pipe failed"};
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (in >= 0)
            ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(errors[1], 2);
        ::close(errors[0]);
        std::signal(SIGPIPE, SIG_DFL);
        std::signal(SIGXFSZ, SIG_DFL);
        const rlimit limit{fileSizeLimit, fileSizeLimit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::alarm(20);
        std::vector<char*> argv{const_cast<char*>(TAMVERO_CONVERT_EXE)};
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execv(TAMVERO_CONVERT_EXE, argv.data());
        ::_exit(127);
    }
    ::close(errors[1]);
    std::string err;
    char buffer[256];
    for (ssize_t n; (n = ::read(errors[0], buffer, sizeof buffer)) > 0;)
        err.append(buffer, static_cast<std::size_t>(n));
    ::close(errors[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), err};
}

// A pipe holding `bytes` (at most a pipe's buffer) and then its end.
int PipeOf(const std::vector<std::uint8_t>& bytes)
{
    int ends[2];
    if (::pipe(ends) != 0)
        return -1;
    if (::write(ends[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        ADD_FAILURE() << "the pipe took less";
    ::close(ends[1]);
    return ends[0];
}

std::vector<std::uint8_t> ReadToEnd(int fd)
{
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        bytes.insert(bytes.end(), buffer, buffer + n);
    return bytes;
}

// "-" for INPUT reads standard input, a pipe or a file, BMP or phone file
// alike; "-" for OUTPUT writes standard output; /dev/stdout on a pipe is
// written as a stream. Each gives the bytes that the same files give.
TEST_F(ConvertTest, StandardStreamsAreInputAndOutput)
{
    const std::string bmp = WritePicture(Path("in.bmp"), 112, 64, Pattern);
    ASSERT_EQ(Convert({"screen", bmp, Path("expected.scr")}).status, 0);
    const std::vector<std::uint8_t> expected = ReadAll(Path("expected.scr"));
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::vector<std::uint8_t> input;  // given on a pipe when not empty
        std::string written;              // the file OUTPUT names; "" for standard output
    };
    const std::vector<Case> cases = {
        {"BMP to -", {"screen", bmp, "-"}, {}, ""},
        {"BMP to /dev/stdout", {"screen", bmp, "/dev/stdout"}, {}, ""},
        {"- as BMP", {"screen", "-", Path("a.scr")}, ReadAll(bmp), Path("a.scr")},
        {"- as screen file", {"screen", "-", Path("b.scr")}, expected, Path("b.scr")},
        {"- to -", {"screen", "-", "-"}, expected, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int in = c.input.empty() ? -1 : PipeOf(c.input);
        int out[2];
        ASSERT_EQ(::pipe(out), 0);
        const ProgramRun run = RunProgram(c.args, in, out[1]);
        ::close(out[1]);
        const std::vector<std::uint8_t> shown = ReadToEnd(out[0]);
        ::close(out[0]);
        if (in >= 0)
            ::close(in);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(c.written.empty() ? shown : ReadAll(c.written), expected);
    }
    // A file behind standard output is written straight, not replaced.
    const int file = ::open(Path("redirected.scr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    struct stat before {};
    ::fstat(file, &before);
    const ProgramRun run = RunProgram({"screen", bmp, "-"}, -1, file);
    ::close(file);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadAll(Path("redirected.scr")), expected);
    struct stat after {};
    ::stat(Path("redirected.scr").c_str(), &after);
    EXPECT_EQ(after.st_ino, before.st_ino);
}

// The names of an open descriptor, written through the shell's
// redirections: the bytes go where the shell's descriptor points, after what
// is already there, and the file the shell opened stays the one it holds.
// Run by /bin/sh in the test's folder, with $CONVERT the program.
TEST_F(ConvertTest, DescriptorNamesWriteWhereTheShellPoints)
{
    const std::string bmp = WritePicture(Path("b.bmp"), 112, 64, Pattern);
    ASSERT_EQ(Convert({"screen", bmp, Path("expected.scr")}).status, 0);
    const std::vector<std::uint8_t> picture = ReadAll(Path("expected.scr"));
    const auto text = [](const std::string& t) {
        return std::vector<std::uint8_t>(t.begin(), t.end());
    };
    const auto joined = [&](const std::string& before, const std::string& after) {
        std::vector<std::uint8_t> bytes = text(before);
        bytes.insert(bytes.end(), picture.begin(), picture.end());
        const std::vector<std::uint8_t> tail = text(after);
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        return bytes;
    };
    struct Case {
        const char* script;
        std::vector<std::string> files;  // each must hold `expected` afterwards
        std::vector<std::uint8_t> expected;
    };
    const std::vector<Case> cases = {
        {"printf OLD > app.bin; \"$CONVERT\" screen b.bmp /dev/stdout >> app.bin",
         {"app.bin"},
         joined("OLD", "")},
        {"{ echo HEADER; \"$CONVERT\" screen b.bmp /dev/stdout; echo FOOTER; } > grp.bin",
         {"grp.bin"},
         joined("HEADER\n", "FOOTER\n")},
        {"printf OLD > h.bin; ln h.bin h2.bin; \"$CONVERT\" screen b.bmp /dev/stdout >> h.bin",
         {"h.bin", "h2.bin"},
         joined("OLD", "")},
        {"printf OLD > fd.bin; \"$CONVERT\" screen b.bmp /dev/fd/3 3>> fd.bin",
         {"fd.bin"},
         joined("OLD", "")},
        {"{ echo A >&4; \"$CONVERT\" screen b.bmp /proc/self/fd/4; echo B >&4; } 4> p.bin",
         {"p.bin"},
         joined("A\n", "B\n")},
        {"\"$CONVERT\" screen b.bmp /dev/stdout | cat > piped.bin", {"piped.bin"}, joined("", "")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::alarm(20);
            if (::chdir(dir_.c_str()) != 0 || ::setenv("CONVERT", TAMVERO_CONVERT_EXE, 1) != 0)
                ::_exit(126);
            ::execl("/bin/sh", "sh", "-c", c.script, static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        for (const std::string& file : c.files)
            EXPECT_EQ(ReadAll(Path(file)), c.expected) << file;
    }
    // A socket behind standard output (a service's, an inetd's) takes the bytes.
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    const ProgramRun run = RunProgram({"screen", bmp, "/dev/stdout"}, -1, ends[1]);
    ::close(ends[1]);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(ReadToEnd(ends[0]), picture);
    ::close(ends[0]);
}

// A shell command's exit status, run by /bin/sh in `folder`; 127 when strace
// itself is missing.
int Shell(const fs::path& folder, const std::string& script)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::alarm(20);
        // LeakSanitizer (the sanitizer build) cannot run under strace's ptrace.
        const char* options = std::getenv("ASAN_OPTIONS");
        const std::string asan =
            (options != nullptr && *options != '\0' ? std::string(options) + ":" : "") +
            "detect_leaks=0";
        if (::chdir(folder.c_str()) != 0 || ::setenv("CONVERT", TAMVERO_CONVERT_EXE, 1) != 0 ||
            ::setenv("ASAN_OPTIONS", asan.c_str(), 1) != 0)
            ::_exit(126);
        ::execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Each close and each fsync of a save fails in turn (strace's fault
// injection, the Nth call of its kind): whatever the call, a save that says it
// failed leaves the old file, and one that says it succeeded the new one.
// By rename (a plain file) and in place (a file with a second link), where a
// failed fsync of the rewritten file must be reported, since the new bytes may
// then be lost.
TEST_F(ConvertTest, EveryFailedCloseOrSyncTellsTheTruth)
{
    if (Shell(dir_, "strace -V > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "strace (strace) is not installed";
    const std::string bmp = WritePicture(Path("b.bmp"), 112, 64, Pattern);
    ASSERT_EQ(Convert({"screen", bmp, Path("expected.scr")}).status, 0);
    const std::vector<std::uint8_t> picture = ReadAll(Path("expected.scr"));
    const std::vector<std::uint8_t> old = {'o', 'l', 'd'};
    for (const bool linked : {false, true}) {
        for (const std::string call : {"close", "fsync"}) {
            // Which such calls the save makes, counted by strace: those after
            // the picture is opened, not the loader's.
            WriteAll(Path("out.scr"), old);
            if (linked)
                fs::create_hard_link(Path("out.scr"), Path("link.scr"));
            ASSERT_EQ(Shell(dir_, "strace -f -qq -o calls.txt -e trace=openat," + call +
                                      " \"$CONVERT\" screen b.bmp out.scr"),
                      0);
            std::ifstream listing(Path("calls.txt"));
            int calls = 0;
            int first = 0;
            for (std::string line; std::getline(listing, line);) {
                calls += line.find(call + "(") != std::string::npos;
                if (first == 0 && line.find("\"b.bmp\"") != std::string::npos)
                    first = calls + 1;
            }
            ASSERT_GT(first, 0);
            ASSERT_GE(calls, first);
            for (int nth = first; nth <= calls; ++nth) {
                SCOPED_TRACE(call + " number " + std::to_string(nth) +
                             (linked ? ", in place" : ", by rename"));
                fs::remove(Path("link.scr"));
                WriteAll(Path("out.scr"), old);
                if (linked)
                    fs::create_hard_link(Path("out.scr"), Path("link.scr"));
                const int status =
                    Shell(dir_, "strace -f -qq -o /dev/null -e inject=" + call +
                                    ":error=EIO:when=" + std::to_string(nth) +
                                    " \"$CONVERT\" screen b.bmp out.scr 2> /dev/null");
                ASSERT_TRUE(status == 0 || status == 1) << status;
                if (linked && call == "fsync")  // the new bytes may not be on the disk
                    EXPECT_EQ(status, 1);
                else
                    EXPECT_EQ(ReadAll(Path("out.scr")), status == 0 ? picture : old)
                        << (status == 0 ? "success reported" : "failure reported");
            }
            fs::remove(Path("link.scr"));
        }
    }
    EXPECT_FALSE(fs::exists(Path("link.scr")));
}

// A small tmpfs of the test's own on `disk` (in a mount namespace of the test
// process's own), with `options`; false, with the reason, where the machine
// cannot mount one.
bool MountTmpfs(const fs::path& disk, const std::string& options, std::string& why)
{
    fs::create_directories(disk);
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tamvero-test", disk.c_str(), "tmpfs", 0, options.c_str()) != 0) {
        why = std::strerror(errno);
        return false;
    }
    return true;
}

// A failed save says what happened, in the user's words, naming OUTPUT: a
// folder, a read-only file system, a socket, no inode left for a new file
// (while an existing file is still saved, in place), and a new file that an
// append-only folder keeps empty.
TEST_F(ConvertTest, FailedSavesSayWhatHappened)
{
    const std::string bmp = WritePicture(Path("b.bmp"), 112, 64, Pattern);
    ASSERT_EQ(Convert({"screen", bmp, Path("expected.scr")}).status, 0);
    const std::vector<std::uint8_t> picture = ReadAll(Path("expected.scr"));
    const auto failure = [&](const std::string& output, const std::string& words) {
        const Result r = Convert({"screen", bmp, output});
        EXPECT_EQ(r.status, 1) << output;
        EXPECT_EQ(r.err, "tamvero-convert: " + output + ": " + words + ".\n");
    };
    fs::create_directories(Path("folder.scr"));
    failure(Path("folder.scr"), Path("folder.scr") + " is a folder");

    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    Path("socket.scr").copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    failure(Path("socket.scr"), Path("socket.scr") + " is a socket");
    ::close(listener);

    // Descriptors that cannot take the bytes: none open, one open for reading.
    failure("/dev/fd/250", "/dev/fd/250 is not open for writing");
    const int reading = ::open(Path("expected.scr").c_str(), O_RDONLY);
    const std::string readOnly = "/proc/self/fd/" + std::to_string(reading);
    failure(readOnly, readOnly + " is not open for writing");
    ::close(reading);
    EXPECT_EQ(ReadAll(Path("expected.scr")), picture);

    std::string why;
    const fs::path disk = dir_ / "disk";
    if (!MountTmpfs(disk, "size=64k,nr_inodes=8,mode=0755", why))
        GTEST_SKIP() << "cannot mount a small tmpfs here (" << why << ")";
    const std::string old = (disk / "old.scr").string();
    WriteAll(old, {'o', 'l', 'd'});
    for (int n = 0; std::ofstream(disk / ("f" + std::to_string(n))).good(); ++n)
        ;  // every inode taken
    failure((disk / "new.scr").string(), "No free inodes on the file system");
    EXPECT_EQ(Convert({"screen", bmp, old}).status, 0);
    EXPECT_EQ(ReadAll(old), picture);
    ::umount(disk.c_str());

    if (!MountTmpfs(disk, "size=64k,mode=0755", why))
        GTEST_SKIP() << "cannot mount a small tmpfs here (" << why << ")";
    {
        std::ofstream filler(disk / "~filler", std::ios::binary);
        const std::string block(4096, 'f');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())))
            filler.flush();
    }
    const int folder = ::open(disk.c_str(), O_RDONLY | O_DIRECTORY);
    int flags = FS_APPEND_FL;
    ASSERT_EQ(::ioctl(folder, FS_IOC_SETFLAGS, &flags), 0) << std::strerror(errno);
    const std::string kept = (disk / "kept.scr").string();
    failure(kept, "Disk full: an empty " + kept + " was left: the folder is append-only");
    EXPECT_TRUE(fs::exists(kept));
    EXPECT_EQ(fs::file_size(kept), 0u);
    flags = 0;
    ::ioctl(folder, FS_IOC_SETFLAGS, &flags);
    ::close(folder);
    ::umount(disk.c_str());

    if (!MountTmpfs(disk, "size=64k,mode=0755", why))
        GTEST_SKIP() << "cannot mount a small tmpfs here (" << why << ")";
    WriteAll(old, {'o', 'l', 'd'});
    ASSERT_EQ(::mount(nullptr, disk.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0)
        << std::strerror(errno);
    failure(old, old + " is on a read-only file system");
    failure((disk / "new.scr").string(),
            (disk / "new.scr").string() + " is on a read-only file system");
    EXPECT_EQ(ReadAll(old), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    ::umount(disk.c_str());
}

// A move of the new file into place refused as one across file systems
// (EXDEV, injected by strace into every link and rename) is said as such;
// nothing is left.
TEST_F(ConvertTest, RefusedMoveAcrossFileSystemsIsSaid)
{
    if (Shell(dir_, "strace -V > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "strace (strace) is not installed";
    WritePicture(Path("b.bmp"), 112, 64, Pattern);
    EXPECT_EQ(Shell(dir_, "strace -f -qq -o /dev/null -e inject=linkat,rename:error=EXDEV "
                          "\"$CONVERT\" screen b.bmp new.scr 2> err.txt"),
              1);
    const std::vector<std::uint8_t> err = ReadAll(Path("err.txt"));
    EXPECT_EQ(std::string(err.begin(), err.end()),
              "tamvero-convert: new.scr: new.scr was not saved: the new file could not be moved "
              "across file systems.\n");
    std::vector<std::string> entries;
    for (const auto& entry : fs::directory_iterator(dir_))
        entries.push_back(entry.path().filename().string());
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"b.bmp", "err.txt"}));
}

// A write that fails is reported like any other, never the end of the
// program without a word: a reader that went away (SIGPIPE), a file-size
// limit (SIGXFSZ) on standard output or on a file written in place, and a
// full device behind --help.
TEST_F(ConvertTest, FailedWritesAreReportedNotFatal)
{
    const std::string bmp = WritePicture(Path("in.bmp"), 112, 64, Pattern);
    {
        SCOPED_TRACE("reader gone");
        int out[2];
        ASSERT_EQ(::pipe(out), 0);
        ::close(out[0]);
        const ProgramRun run = RunProgram({"screen", bmp, "-"}, -1, out[1]);
        ::close(out[1]);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "tamvero-convert: -: Broken pipe.\n");
    }
    {
        SCOPED_TRACE("size limit, standard output");
        const int file = ::open(Path("out.scr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const ProgramRun run = RunProgram({"screen", bmp, "-"}, -1, file, 500);
        ::close(file);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "tamvero-convert: -: File too large.\n");
    }
    {
        SCOPED_TRACE("size limit, a file written in place");
        const std::vector<std::uint8_t> old(1500, 'o');
        WriteAll(Path("old.scr"), old);
        fs::create_hard_link(Path("old.scr"), Path("other-link.scr"));
        const int null = ::open("/dev/null", O_WRONLY);
        const ProgramRun run = RunProgram({"screen", bmp, Path("old.scr")}, -1, null, 500);
        ::close(null);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "tamvero-convert: " + Path("old.scr") + ": File too large.\n");
        EXPECT_EQ(ReadAll(Path("old.scr")), old);
    }
    {
        SCOPED_TRACE("--help on a full device");
        const int full = ::open("/dev/full", O_WRONLY);
        const ProgramRun run = RunProgram({"--help"}, -1, full);
        ::close(full);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "tamvero-convert: standard output: Disk full.\n");
    }
}
#endif

// The installed program itself: main() hands over its arguments and status.
TEST(ConvertProgram, ExitStatusesReachTheShell)
{
    auto status = [](const std::string& args) {
#ifdef _WIN32
        // cmd.exe: the whole line in quotes, and system() gives the exit code itself.
        return std::system(("\"\"" TAMVERO_CONVERT_EXE "\" " + args + " >NUL 2>&1\"").c_str());
#else
        const int raw = std::system(
            (std::string("'") + TAMVERO_CONVERT_EXE + "' " + args + " >/dev/null 2>&1").c_str());
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
#endif
    };
    EXPECT_EQ(status("--help"), 0);
    EXPECT_EQ(status("screen /no/such/file.bmp /no/such/out"), 1);
    EXPECT_EQ(status("screen"), 2);
}

}  // namespace
