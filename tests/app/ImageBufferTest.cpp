// A QImage of each kind becomes the right buffer, rows unpadded: what a
// paste hands to Import picture.
#include "ImageBuffer.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

using namespace tamvero;

namespace {

// One row of the table at the bottom: a source image format and the buffer format it must turn
// into. The name becomes part of the test's name, so it has to be unique and hold no spaces or
// hyphens.
struct FormatCase {
    const char* name;
    QImage::Format format;
    PixelFormat expected;
};

class ImageBecomesBuffer : public testing::TestWithParam<FormatCase> {};

TEST_P(ImageBecomesBuffer, InItsFormatWithoutRowPadding)
{
    // 3 pixels wide: 3 or 9 bytes a row, which QImage pads to 4 or 12.
    QImage image(3, 2, GetParam().format);
    image.fill(QColor(10, 20, 30));
    // The last pixel, index 1 * 3 + 2 = 5, lies beyond the first row's end, so padding left in
    // would shift it.
    image.setPixelColor(2, 1, QColor(200, 100, 50));
    const PixelBuffer buffer = ToPixelBuffer(image);
    ASSERT_EQ(buffer.format, GetParam().expected);
    EXPECT_EQ(buffer.width, 3);
    EXPECT_EQ(buffer.height, 2);
    // PixelFormat's numeric value serves as the bytes per pixel: for Rgb, 6 pixels take 18 bytes,
    // where padded rows would take 24.
    const std::size_t channels = static_cast<std::size_t>(static_cast<int>(buffer.format));
    ASSERT_EQ(buffer.bytes.size(), 6 * channels);
    const std::uint8_t* last = &buffer.bytes[5 * channels];
    if (buffer.format == PixelFormat::Grey) {
        // qGray weighs the channels as (11 r + 16 g + 5 b) / 32, here 4050 / 32, cut to 126.
        EXPECT_EQ(last[0], qGray(200, 100, 50));
    } else {
        EXPECT_EQ(last[0], 200);
        EXPECT_EQ(last[1], 100);
        EXPECT_EQ(last[2], 50);
    }
    if (buffer.format == PixelFormat::Rgba) {
        EXPECT_EQ(last[3], 255);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ImageBecomesBuffer,
    testing::Values(FormatCase{"Rgb32", QImage::Format_RGB32, PixelFormat::Rgb},
                    FormatCase{"Rgb888", QImage::Format_RGB888, PixelFormat::Rgb},
                    FormatCase{"Argb32", QImage::Format_ARGB32, PixelFormat::Rgba},
                    FormatCase{"Premultiplied", QImage::Format_ARGB32_Premultiplied,
                               PixelFormat::Rgba},
                    FormatCase{"Grey8", QImage::Format_Grayscale8, PixelFormat::Grey}),
    [](const testing::TestParamInfo<FormatCase>& param) { return param.param.name; });

TEST(ImageBecomesBuffer, TransparencyStaysStraight)
{
    QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(200, 0, 0, 0));  // fully transparent: premultiplied to 0
    const PixelBuffer buffer = ToPixelBuffer(image);
    // Only alpha is checked, since premultiplying by 0 has already lost the red.
    EXPECT_EQ(buffer.bytes[3], 0);
    // A null image gives an empty buffer.
    EXPECT_TRUE(ToPixelBuffer(QImage()).bytes.empty());
}

}  // namespace
