// The one-bit BMP writer: its exact layout on a small picture, and a round
// trip through our own reader for sizes around the byte and row boundaries.
#include "BmpReader.h"
#include "BmpWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

using namespace tamvero;
namespace fs = std::filesystem;

namespace {

// 9 x 2: the ninth pixel starts a second byte, the row is padded to 4 bytes.
TEST(BmpWriter, WritesTheExpectedBytes)
{
    const std::vector<std::uint8_t> black = {
        1, 0, 0, 0, 0, 0, 0, 0, 1,  // top row
        1, 1, 1, 0, 1, 1, 1, 1, 1,
    };
    const std::vector<std::uint8_t> expected = {
        'B',  'M',  70, 0, 0,    0,    0,    0, 0, 0, 62, 0, 0, 0,  // file header
        40,   0,    0,  0, 9,    0,    0,    0, 2, 0, 0,  0,  // info header: size, width, height
        1,    0,    1,  0, 0,    0,    0,    0, 8, 0, 0,  0,  // planes, bits, compression, image size
        0x13, 0x0B, 0,  0, 0x13, 0x0B, 0,    0,               // 72 dots per inch
        2,    0,    0,  0, 0,    0,    0,    0,               // colours used, important
        0,    0,    0,  0, 0xFF, 0xFF, 0xFF, 0,               // black, white
        0x10, 0x00, 0,  0,                                    // bottom row first; white is 1
        0x7F, 0x00, 0,  0,
    };
    EXPECT_EQ(EncodeBmp1(9, 2, black), expected);
}

struct Size {
    int width;
    int height;
};

std::ostream& operator<<(std::ostream& out, const Size& s)
{
    return out << s.width << 'x' << s.height;
}

class BmpWriterRoundTrip : public ::testing::TestWithParam<Size> {};

TEST_P(BmpWriterRoundTrip, ReadsBackTheSamePixels)
{
    const auto [w, h] = GetParam();
    std::vector<std::uint8_t> black(static_cast<std::size_t>(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            black[static_cast<std::size_t>(y * w + x)] =
                (x * 5 + y * 3) % 7 < 3 || x == w - 1 ? 1 : 0;
    const auto bytes = EncodeBmp1(w, h, black);

    const fs::path file =
        fs::path(::testing::TempDir()) / ("writer-" + std::to_string(::getpid()) + ".BMP");
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    // One pixel more each way: outside the picture is white.
    const BmpArea area = ReadBmpArea(file.string(), w + 1, h + 1);
    fs::remove(file);

    EXPECT_EQ(area.pictureWidth, w);
    EXPECT_EQ(area.pictureHeight, h);
    for (int y = 0; y <= h; ++y)
        for (int x = 0; x <= w; ++x)
            ASSERT_EQ(area.IsBlack(x, y),
                      x < w && y < h && black[static_cast<std::size_t>(y * w + x)] != 0)
                << "at " << x << ", " << y;
}

INSTANTIATE_TEST_SUITE_P(Sizes, BmpWriterRoundTrip,
                         ::testing::Values(Size{1, 1}, Size{8, 3}, Size{31, 2}, Size{32, 2},
                                           Size{33, 5}, Size{72, 28}, Size{72, 14}, Size{112, 64},
                                           Size{90, 40}));

TEST(BmpWriter, RefusesSizesWithoutAPicture)
{
    const std::vector<std::uint8_t> six(6, 1);
    EXPECT_THROW(EncodeBmp1(0, 0, {}), std::invalid_argument);
    EXPECT_THROW(EncodeBmp1(-2, -3, six), std::invalid_argument);
    EXPECT_THROW(EncodeBmp1(2, 2, six), std::invalid_argument);
    EXPECT_THROW(EncodeBmp1(4, 2, six), std::invalid_argument);
    EXPECT_NO_THROW(EncodeBmp1(3, 2, six));
}

}  // namespace
