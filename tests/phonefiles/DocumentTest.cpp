/*
 * Checks the picture held in memory and the undo step built on it. A document keeps its pixels,
 * one byte each, apart from its file image, the bytes a save would write, so the tests look at
 * both. Reset, painting and bounds come first, then PixelChange, which records the difference
 * between two pixel states and is applied back to a document. The last test feeds wrong sizes and
 * ranges to these calls and expects an exception with nothing altered.
 */
#include "PhoneDocument.h"
#include "PhoneFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

using namespace tamvero;

namespace {

// Copies the file image into a vector, which can be compared as a whole. Begin and end come from
// two separate calls, so both must refer to the same storage.
std::vector<std::uint8_t> Image(const PhoneDocument& d)
{
    return {d.FileImage().begin(), d.FileImage().end()};
}

// The header is given in full and the rest of the file must be zero. A picture message has 11
// header bytes and 72 x 28 / 8 = 252 data bytes, 263 together.
struct ResetCase {
    DocumentKind kind;
    std::vector<std::uint8_t> header;
    std::size_t fileBytes;
};

class ResetTest : public ::testing::TestWithParam<ResetCase> {};

TEST_P(ResetTest, FileImageIsHeaderDefaultsThenZeros)
{
    const ResetCase& c = GetParam();
    PhoneDocument document(c.kind);
    // Dirty everything first: pixels and file image alike.
    for (int y = 0; y < document.height(); ++y)
        for (int x = 0; x < document.width(); ++x)
            document.SetPixel(x, y, Colour::Black);
    // 0xAA is not zero and occurs in none of the expected headers, so a byte that the reset skips
    // shows up in the comparison.
    for (auto& byte : document.FileImage())
        byte = 0xAA;

    ResetDocument(document);

    std::vector<std::uint8_t> expected(c.fileBytes, 0);
    std::copy(c.header.begin(), c.header.end(), expected.begin());
    EXPECT_EQ(Image(document), expected);
    // Needs its own check: painted pixels do not appear in the file image until it is packed, so
    // zero data bytes there prove nothing about them.
    for (std::uint8_t pixel : document.Pixels())
        EXPECT_EQ(pixel, 0);
}

// The sizes can be read in the headers: 0x48 and 0x1C are 72 and 28, 0x70 and 0x40 are 112 and 64,
// 0x5A and 0x28 are 90 and 40. Byte 2 of a screen or menu is its default frame count, 19 and 4.
INSTANTIATE_TEST_SUITE_P(
    AllKinds, ResetTest,
    ::testing::Values(
        ResetCase{DocumentKind::PictureMessage, {0x30, 0, 0, 0, 2, 1, 0, 0, 0x48, 0x1C, 1}, 263},
        ResetCase{DocumentKind::OperatorLogo, {0x00, 0x48, 0x0E, 0x01}, 130},
        ResetCase{DocumentKind::Screen, {0x70, 0x40, 0x13, 0x80}, 901},
        ResetCase{DocumentKind::Menu, {0x5A, 0x28, 0x04, 0xC2, 0x01}, 455}),
    [](const auto& param) { return std::string(KindName(param.param.kind)); });

TEST(DocumentTest, PositionsOutsideAreWhiteAndCannotBePainted)
{
    PhoneDocument document(DocumentKind::OperatorLogo);
    const std::vector<std::uint8_t> before(document.Pixels().begin(), document.Pixels().end());
    // A logo is 72 x 14, so (72,0) and (0,14) lie just past its edges. Without a check on x,
    // position 72 in a row-by-row array would be pixel (0,1); the comparison with the copy after
    // the loop catches such a stray write.
    for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {72, 0}, {0, 14}, {-5, -5}, {1000, 1000}}) {
        EXPECT_FALSE(document.SetPixel(x, y, Colour::Black)) << x << "," << y;
        EXPECT_FALSE(document.IsBlack(x, y));
        EXPECT_EQ(document.Pixel(x, y), Colour::White);
    }
    EXPECT_EQ(std::vector<std::uint8_t>(document.Pixels().begin(), document.Pixels().end()),
              before);
}

TEST(DocumentTest, SetPixelReportsOnlyRealChanges)
{
    PhoneDocument document(DocumentKind::Menu);
    // The last pixel of a 90 x 40 menu. It starts white, so painting it white changes nothing and
    // must return false.
    EXPECT_FALSE(document.SetPixel(89, 39, Colour::White));
    EXPECT_TRUE(document.SetPixel(89, 39, Colour::Black));
    EXPECT_FALSE(document.SetPixel(89, 39, Colour::Black));
    EXPECT_TRUE(document.IsBlack(89, 39));
    EXPECT_TRUE(document.SetPixel(89, 39, Colour::White));
    EXPECT_FALSE(document.IsBlack(89, 39));
}

TEST(DocumentTest, ResettingOneDocumentLeavesAnotherAlone)
{
    PhoneDocument screen(DocumentKind::Screen);
    PhoneDocument menu(DocumentKind::Menu);
    screen.SetPixel(3, 4, Colour::Black);
    menu.SetPixel(5, 6, Colour::Black);
    ResetDocument(screen);
    EXPECT_FALSE(screen.IsBlack(3, 4));
    EXPECT_TRUE(menu.IsBlack(5, 6));
}

}  // namespace

#include "PixelChange.h"

namespace {

TEST(PixelChangeTest, ApplyingUndoesAndApplyingAgainRedoes)
{
    PhoneDocument document(DocumentKind::Screen);
    document.SetPixel(0, 0, Colour::Black);
    document.SetPixel(111, 63, Colour::Black);
    const std::vector<std::uint8_t> before(document.Pixels().begin(), document.Pixels().end());
    document.SetPixel(0, 0, Colour::White);
    document.SetPixel(50, 30, Colour::Black);
    const std::vector<std::uint8_t> after(document.Pixels().begin(), document.Pixels().end());

    // The change holds which pixels differ, not their colours, so one object works both ways. Here
    // (0,0) and (50,30) differ; (111,63) is black in both states and must stay so. The document is
    // in the later state now, so the first application goes back and the second forward.
    const auto change = PixelChange::Between(DocumentKind::Screen, before, after);
    EXPECT_FALSE(change.Empty());
    change.ApplyTo(document);
    EXPECT_EQ(std::vector<std::uint8_t>(document.Pixels().begin(), document.Pixels().end()),
              before);
    change.ApplyTo(document);
    EXPECT_EQ(std::vector<std::uint8_t>(document.Pixels().begin(), document.Pixels().end()), after);
    // 896 is 112 x 64 / 8, one bit for each pixel of a screen.
    EXPECT_LE(change.MemoryBytes(), sizeof(PixelChange) + 896);
}

TEST(PixelChangeTest, PixelFlippedTwiceInOneStepIsNoChange)
{
    PixelChange change(DocumentKind::OperatorLogo);
    // The last pixel of a logo. The second flip must cancel the first, otherwise a stroke that
    // returns to its start would leave an undo step that does nothing.
    change.Flip(71, 13);
    change.Flip(71, 13);
    change.Flip(-1, 0);  // outside: ignored
    change.Flip(72, 0);
    EXPECT_TRUE(change.Empty());
}

}  // namespace

namespace {

// The size checks that guard memory hold in every build, release included:
// a wrong size is refused before anything is read or written.
TEST(CheckedSizesTest, WrongSizesAreRefusedAndChangeNothing)
{
    PhoneDocument document(DocumentKind::Menu);
    document.SetPixel(3, 4, Colour::Black);
    const std::vector<std::uint8_t> pixels(document.Pixels().begin(), document.Pixels().end());
    const std::vector<std::uint8_t> image(document.FileImage().begin(), document.FileImage().end());
    // One pixel off the 3600 of a menu in each direction. Both are filled with 1, so even a
    // partial copy would blacken white pixels and be noticed.
    const std::vector<std::uint8_t> tooShort(pixels.size() - 1, 1);
    const std::vector<std::uint8_t> tooLong(pixels.size() + 1, 1);

    EXPECT_THROW(document.AssignPixels(tooShort), std::invalid_argument);
    EXPECT_THROW(document.AssignPixels(tooLong), std::invalid_argument);
    EXPECT_THROW(PixelChange::Between(DocumentKind::Menu, pixels, tooShort), std::invalid_argument);
    EXPECT_THROW(PixelChange::Between(DocumentKind::Menu, tooLong, pixels), std::invalid_argument);
    // Pixel (0,0) exists in a menu too, so it is the difference in kind that must be refused, not
    // the position.
    PixelChange screenChange(DocumentKind::Screen);
    screenChange.Flip(0, 0);
    EXPECT_THROW(screenChange.ApplyTo(document), std::invalid_argument);
    // The frame count has one byte in the file, so 0 to 255 fit; these are the nearest values
    // outside. The check must come before packing, or the black pixel at (3,4) would already have
    // reached the file image compared below.
    EXPECT_THROW(PackPhoneFile(document, 256), std::invalid_argument);
    EXPECT_THROW(PackPhoneFile(document, -1), std::invalid_argument);

    EXPECT_TRUE(std::ranges::equal(document.Pixels(), pixels));
    EXPECT_TRUE(std::ranges::equal(document.FileImage(), image));
}

}  // namespace
