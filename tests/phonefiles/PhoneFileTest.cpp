/*
 * Checks how a picture becomes file bytes and how those reach the disk. PackPhoneFile fills the
 * document's own file image from its pixels and stores the frame count; WritePhoneFile writes that
 * image to a file. Messages and logos are packed row by row with the leftmost pixel in the highest
 * bit. Screens and menus are packed in bands of eight rows, one byte per column, with the top
 * pixel in the lowest bit. Expected offsets are written out as numbers, so the packer is not
 * checked against itself.
 */
#include "PhoneFile.h"

#include "../ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

using namespace tamvero;
namespace fs = std::filesystem;

namespace {

// Stream buffer iterators keep whitespace, which formatted reading would skip. A file that cannot
// be opened gives an empty vector, not an error.
std::vector<std::uint8_t> ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// One black pixel and where it must land, for every kind: the edges of rows,
// bytes and bands, where packing mistakes show.
struct BitCase {
    DocumentKind kind;
    int x, y;
    // Counted from the start of the file, header included.
    std::size_t offset;
    std::uint8_t mask;
};

// GoogleTest finds this through the type's namespace and prints a failing case with it instead of
// raw bytes.
std::ostream& operator<<(std::ostream& out, const BitCase& c)
{
    return out << "kind " << KindIndex(c.kind) << " (" << c.x << "," << c.y << ")";
}

class PixelBitTest : public ::testing::TestWithParam<BitCase> {};

TEST_P(PixelBitTest, SingleBlackPixelSetsExactlyOneBit)
{
    const BitCase& c = GetParam();
    PhoneDocument document(c.kind);
    document.SetPixel(c.x, c.y, Colour::Black);
    const auto image = PackPhoneFile(document, 19);

    // The expected file is a blank one with the frame count and a single data byte changed.
    // Comparing it whole also finds bits set where they should not be.
    PhoneDocument blank(c.kind);
    std::vector<std::uint8_t> expected(blank.FileImage().begin(), blank.FileImage().end());
    if (c.kind == DocumentKind::Screen || c.kind == DocumentKind::Menu)
        expected[2] = 19;
    expected[c.offset] = c.mask;
    EXPECT_EQ(std::vector<std::uint8_t>(image.begin(), image.end()), expected);

    // PixelBitOf must name the same place as the packer used, since other code relies on it to
    // locate a pixel.
    const PixelBit bit = PixelBitOf(c.kind, c.x, c.y);
    EXPECT_EQ(bit.offset, c.offset);
    EXPECT_EQ(bit.mask, c.mask);
}

using K = DocumentKind;
// Row packing, message pixel (71,27): 11 + 27 x 9 + 71 / 8 = 262, and the last of eight pixels has
// mask 0x01. Band packing, screen pixel (111,63): row 63 is in band 7, so 4 + 7 x 112 + 111 = 899,
// and the lowest row of the band has mask 0x80.
INSTANTIATE_TEST_SUITE_P(
    ByteAndBandEdges, PixelBitTest,
    ::testing::Values(
        BitCase{K::PictureMessage, 0, 0, 11, 0x80}, BitCase{K::PictureMessage, 7, 0, 11, 0x01},
        BitCase{K::PictureMessage, 8, 0, 12, 0x80}, BitCase{K::PictureMessage, 0, 1, 20, 0x80},
        BitCase{K::PictureMessage, 71, 27, 262, 0x01}, BitCase{K::OperatorLogo, 0, 0, 4, 0x80},
        BitCase{K::OperatorLogo, 71, 13, 129, 0x01}, BitCase{K::Screen, 0, 0, 4, 0x01},
        BitCase{K::Screen, 0, 7, 4, 0x80}, BitCase{K::Screen, 0, 8, 116, 0x01},
        BitCase{K::Screen, 111, 0, 115, 0x01}, BitCase{K::Screen, 111, 63, 899, 0x80},
        BitCase{K::Menu, 0, 0, 5, 0x01}, BitCase{K::Menu, 89, 0, 94, 0x01},
        BitCase{K::Menu, 0, 8, 95, 0x01}, BitCase{K::Menu, 89, 39, 454, 0x80}));

class AllBlackTest : public ::testing::TestWithParam<DocumentKind> {};

TEST_P(AllBlackTest, EveryDataBitSetExceptTheScreensFinalByte)
{
    PhoneDocument document(GetParam());
    for (int y = 0; y < document.height(); ++y)
        for (int x = 0; x < document.width(); ++x)
            document.SetPixel(x, y, Colour::Black);
    const auto image = PackPhoneFile(document, 7);
    const auto data = document.DataArea();
    // A screen has 896 bytes of pixels and one more at the end that belongs to no pixel. It must
    // stay 0, as the reader refuses a screen with another value there.
    const std::size_t packed = GetParam() == K::Screen ? data.size() - 1 : data.size();
    for (std::size_t i = 0; i < packed; ++i)
        ASSERT_EQ(data[i], 0xFF) << i;
    if (GetParam() == K::Screen) {
        EXPECT_EQ(image.back(), 0x00);
    }
}

INSTANTIATE_TEST_SUITE_P(AllKinds, AllBlackTest, ::testing::ValuesIn(kAllKinds),
                         [](const auto& param) { return std::string(KindName(param.param)); });

TEST(PhoneFileTest, BandPackingOfAColumnAndARow)
{
    PhoneDocument column(K::Screen);
    for (int y = 0; y < 8; ++y)
        column.SetPixel(5, y, Colour::Black);
    auto image = PackPhoneFile(column, 19);
    // Column 5 of the first band is byte 4 + 5 = 9, and its eight black rows fill that byte.
    for (std::size_t i = 4; i < 901; ++i)
        ASSERT_EQ(image[i], i == 9 ? 0xFF : 0x00) << i;

    PhoneDocument row(K::Screen);
    for (int x = 0; x < 112; ++x)
        row.SetPixel(x, 0, Colour::Black);
    image = PackPhoneFile(row, 19);
    // The top row gives bit 0 in each of the 112 bytes of the first band, offsets 4 to 115.
    for (std::size_t i = 4; i < 901; ++i)
        ASSERT_EQ(image[i], i <= 115 ? 0x01 : 0x00) << i;
}

TEST(PhoneFileTest, FrameCountIsStoredAtEverySaveAndOnlyForScreenAndMenu)
{
    for (auto [frames, byte] : {std::pair{0, 0x00}, {19, 0x13}, {255, 0xFF}, {7, 0x07}}) {
        PhoneDocument screen(K::Screen), menu(K::Menu);
        EXPECT_EQ(PackPhoneFile(screen, frames)[2], byte);
        EXPECT_EQ(PackPhoneFile(menu, frames)[2], byte);
    }
    // A reset brings 19 back, but the save writes the count passed to it.
    PhoneDocument screen(K::Screen);
    // Leaves 200 in the file image, so the later 7 must come from the argument of that save and
    // not from an earlier one.
    PackPhoneFile(screen, 200);
    ResetDocument(screen);
    EXPECT_EQ(PackPhoneFile(screen, 7)[2], 0x07);

    PhoneDocument logo(K::OperatorLogo);
    // In a logo byte 2 is the height, 0x0E for 14. Storing a count there would make the file
    // unreadable.
    EXPECT_EQ(PackPhoneFile(logo, 200)[2], 0x0E);
}

TEST(PhoneFileTest, PackingRecomputesAfterPixelsChange)
{
    PhoneDocument document(K::PictureMessage);
    document.SetPixel(0, 0, Colour::Black);
    PackPhoneFile(document, 0);
    document.SetPixel(0, 0, Colour::White);
    // Byte 11 held 0x80 after the first packing. A packer that only set bits would leave it there,
    // so old data has to be cleared.
    EXPECT_EQ(PackPhoneFile(document, 0)[11], 0x00);
}

class WriteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test's name is part of the folder, which keeps the tests of this fixture out of each
        // other's files.
        folder_ =
            fs::temp_directory_path() /
            ("tamvero-write-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + scratch::TestName());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }
    fs::path folder_;
};

TEST_F(WriteTest, FilesHaveTheirExactLengthsEvenOverALongerFile)
{
    for (DocumentKind kind : kAllKinds) {
        const fs::path target = folder_ / "out";
        // 1000 bytes is more than the largest layout, 901, so anything left of the old file shows
        // in the length.
        std::ofstream(target, std::ios::binary) << std::string(1000, 'x');
        PhoneDocument document(kind);
        WritePhoneFile(document, target.string(), 19);
        const auto bytes = ReadAll(target);
        ASSERT_EQ(bytes.size(), LayoutOf(kind).fileBytes);
        // Holds because writing packs into the document itself: its file image afterwards is what
        // was saved, frame count included.
        EXPECT_EQ(bytes, std::vector<std::uint8_t>(document.FileImage().begin(),
                                                   document.FileImage().end()));
    }
}

TEST_F(WriteTest, SavingTwiceGivesIdenticalFiles)
{
    PhoneDocument document(K::Menu);
    document.SetPixel(10, 10, Colour::Black);
    WritePhoneFile(document, (folder_ / "a").string(), 4);
    WritePhoneFile(document, (folder_ / "b").string(), 4);
    EXPECT_EQ(ReadAll(folder_ / "a"), ReadAll(folder_ / "b"));
    // Two files that were both missing would also compare equal, as empty vectors; the length
    // rules that out.
    EXPECT_EQ(ReadAll(folder_ / "a").size(), 455u);
}

}  // namespace
