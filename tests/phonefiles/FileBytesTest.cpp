// Saved and read files hold exactly the bytes meant, also those a text-mode
// file would change: CR LF, lone CR and LF, and 0x1A. Each side is checked
// against the standard library's binary streams, not against the other, so a
// text-mode fault in both cannot hide itself.
#include "Headers.h"
#include "PhoneFile.h"
#include "SafeFile.h"

#include "../ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace tamvero;
namespace fs = std::filesystem;

namespace {

using scratch::Bytes;
using scratch::ReadRaw;
using scratch::WriteRaw;

class FileBytesTest : public scratch::ScratchFolderTest {
protected:
    std::string Name(const char* name) const { return (folder_ / name).string(); }
};

const Bytes kTextModeBytes = {0x0A, 0x41, 0x0D, 0x0A, 0x1A, 0x0D, 0x0D, 0x0A, 0x00, 0x1A, 0x0D};

TEST_F(FileBytesTest, SavingWritesEveryByteAsGivenOverNewAndOldFiles)
{
    const std::string name = Name("saved.bin");
    platform::WriteFileReplacing(name, kTextModeBytes);
    EXPECT_EQ(ReadRaw(name), kTextModeBytes);

    // Over a longer file: nothing of the old one may remain.
    WriteRaw(name, Bytes(1000, 0x0A));
    platform::WriteFileReplacing(name, kTextModeBytes);
    EXPECT_EQ(ReadRaw(name), kTextModeBytes);

    const Bytes endsInCtrlZ = {0x0D, 0x0A, 0x1A};
    platform::WriteFileReplacing(name, endsInCtrlZ);
    EXPECT_EQ(ReadRaw(name), endsInCtrlZ);
}

// A screen file whose pixel bytes are CR, LF and 0x1A, written and read.
TEST_F(FileBytesTest, PhoneFileWithTextModeBytesIsWrittenAndReadExactly)
{
    PhoneDocument document(DocumentKind::Screen);
    const KindLayout layout = LayoutOf(DocumentKind::Screen);
    const std::uint8_t pattern[] = {0x0A, 0x0D, 0x1A};
    for (int y = 0; y < layout.height; ++y)
        for (int x = 0; x < layout.width; ++x) {
            const PixelBit bit = PixelBitOf(DocumentKind::Screen, x, y);
            const std::uint8_t byte = pattern[bit.offset % 3];
            document.SetPixel(x, y, (byte & bit.mask) != 0 ? Colour::Black : Colour::White);
        }
    const auto packed = PackPhoneFile(document, 0x0D);
    const Bytes expected(packed.begin(), packed.end());

    const std::string name = Name("screen.bin");
    WritePhoneFile(document, name, 0x0D);
    EXPECT_EQ(ReadRaw(name), expected);

    const std::string raw = Name("raw.bin");
    WriteRaw(raw, expected);
    const PhoneFileContents contents = ReadPhoneFile(raw);
    EXPECT_EQ(contents.kind, DocumentKind::Screen);
    EXPECT_EQ(contents.frameCount, 0x0D);
    EXPECT_EQ(contents.black, DecodePhoneFile(expected)->black);
}

}  // namespace
