// The platform's file calls: bytes come back exactly as they are on disk,
// also the ones a text-mode read would change (CR LF, a lone CR or LF, and
// 0x1A, which ends a text-mode read on Windows), at any offset; names outside
// ASCII and both separators work; failures carry the system's own number.
// The test writes its files through the standard library, not through the
// code under test.
#include "FileSystem.h"

#include "../ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace tamvero::platform;
namespace fs = std::filesystem;

namespace {

using scratch::Bytes;
using scratch::WriteRaw;
using FileSystemTest = scratch::ScratchFolderTest;

struct ReadCase {
    const char* name;
    Bytes bytes;
};

void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

class ExactReadTest : public FileSystemTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ExactReadTest, WholeFileAndEveryOffsetComeBackByteForByte)
{
    const Bytes& bytes = GetParam().bytes;
    const fs::path path = folder_ / "data.bin";
    WriteRaw(path, bytes);

    InputFile file(path);
    EXPECT_TRUE(file.IsRegular());
    ASSERT_EQ(file.Size(), bytes.size());
    Bytes whole(bytes.size() + 7);  // asking for more stops at the end
    ASSERT_EQ(file.ReadAt(0, whole), bytes.size());
    whole.resize(bytes.size());
    EXPECT_EQ(whole, bytes);
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        Bytes one(1);
        ASSERT_EQ(file.ReadAt(at, one), 1u) << at;
        EXPECT_EQ(one[0], bytes[at]) << at;
    }
    Bytes past(4);
    EXPECT_EQ(file.ReadAt(bytes.size() + 3, past), 0u);

    InputFile again(path);
    Bytes sequential(bytes.size() + 1);
    EXPECT_EQ(again.Read(sequential), bytes.size());
    sequential.resize(bytes.size());
    EXPECT_EQ(sequential, bytes);
}

Bytes EveryByteValue()
{
    Bytes bytes(256);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i);
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(TextModeBytes, ExactReadTest,
                         ::testing::Values(ReadCase{"CtrlZFirst", {0x1A, 0x41, 0x0D, 0x0A, 0x42}},
                                           ReadCase{"CrLfPairs",
                                                    {0x0D, 0x0A, 0x0D, 0x0A, 0x0A, 0x0D, 0x0D}},
                                           ReadCase{"LoneCrAtTheEnd", {0x00, 0x0A, 0x1A, 0x0D}},
                                           ReadCase{"EveryByteValue", EveryByteValue()}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(FileSystemTest, NamesOutsideAsciiAndBothSeparators)
{
    const std::string utf8Name = "\xD0\xBE\xD0\xB1\xD0\xBE\xD0\xB8.bmp";  // "обои.bmp"
    const fs::path path = folder_ / PathFromUtf8(utf8Name);
    WriteRaw(path, {0x0D, 0x0A});
    EXPECT_TRUE(path.filename() == fs::path(u8"\u043E\u0431\u043E\u0438.bmp"));
    EXPECT_EQ(Utf8FromPath(path.filename()), utf8Name);
    EXPECT_EQ(InputFile(path).Size(), 2u);
    EXPECT_TRUE(fs::exists(path));

    // The name's last folder separator, whichever of the system's it is.
    const std::string text = Utf8FromPath(path);
    const std::size_t last = text.find_last_of(kFolderSeparators);
    ASSERT_NE(last, std::string::npos);
    EXPECT_EQ(text.substr(last + 1), utf8Name);
#ifdef _WIN32
    const std::string backslashed = Utf8FromPath(folder_) + "\\" + utf8Name;
    EXPECT_EQ(InputFile(PathFromUtf8(backslashed)).Size(), 2u);
    EXPECT_EQ(backslashed.find_last_of(kFolderSeparators),
              backslashed.size() - utf8Name.size() - 1);
#endif
}

TEST_F(FileSystemTest, FailuresCarryTheSystemsNumber)
{
    auto classOfOpening = [](const fs::path& path) {
        try {
            InputFile file(path);
        } catch (const SystemError& e) {
            return ClassOf(e.number());
        }
        return ErrorClass::Other;
    };
    EXPECT_EQ(classOfOpening(folder_ / "missing.bmp"), ErrorClass::NotFound);
    EXPECT_EQ(classOfOpening(folder_ / "no-folder" / "missing.bmp"), ErrorClass::NotFound);
    // A folder opens on POSIX but is refused here, as on Windows, where the
    // system says no more than that access is denied.
#ifdef _WIN32
    EXPECT_EQ(classOfOpening(folder_), ErrorClass::AccessDenied);
#else
    EXPECT_EQ(classOfOpening(folder_), ErrorClass::IsFolder);
#endif
}

}  // namespace
