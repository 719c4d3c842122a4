// imageio: QImages of each kind become the right buffer, rows unpadded;
// files decode upright, and a large JPEG at the reduced size that the page
// allows.
#include "ImageBuffer.h"
#include "QtPictureReader.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace tamvero;
namespace fs = std::filesystem;

namespace {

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
    image.setPixelColor(2, 1, QColor(200, 100, 50));
    const PixelBuffer buffer = ToPixelBuffer(image);
    ASSERT_EQ(buffer.format, GetParam().expected);
    EXPECT_EQ(buffer.width, 3);
    EXPECT_EQ(buffer.height, 2);
    const std::size_t channels = static_cast<std::size_t>(static_cast<int>(buffer.format));
    ASSERT_EQ(buffer.bytes.size(), 6 * channels);
    const std::uint8_t* last = &buffer.bytes[5 * channels];
    if (buffer.format == PixelFormat::Grey) {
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
    EXPECT_EQ(buffer.bytes[3], 0);
    EXPECT_TRUE(ToPixelBuffer(QImage()).bytes.empty());
}

class DecodeFile : public testing::Test {
protected:
    void SetUp() override
    {
        // JPEG comes from a Qt image plugin, which a build for another system
        // may lack; here the set-up installs it.
        if (!QImageReader::supportedImageFormats().contains("jpeg"))
            GTEST_SKIP() << "no JPEG reader";
        dir_ = fs::path(testing::TempDir()) / ("imageio-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    fs::path dir_;
};

TEST_F(DecodeFile, LargeJpegDecodesReduced)
{
    QImage photo(1000, 600, QImage::Format_RGB32);
    photo.fill(QColor(90, 90, 90));
    ASSERT_TRUE(photo.save(QString::fromStdString(Path("photo.jpg"))));
    ASSERT_TRUE(photo.save(QString::fromStdString(Path("photo.png"))));
    // The screen page needs 448 x 256: half the size is enough.
    EXPECT_EQ(DecodeEighthsFor(Path("photo.jpg"), 112, 64, Fit::Inside), 4);
    const PixelBuffer jpeg = DecodePictureFor(Path("photo.jpg"), 112, 64, Fit::Inside);
    EXPECT_EQ(jpeg.width, 500);
    EXPECT_EQ(jpeg.height, 300);
    // Actual size needs every pixel; a PNG cannot decode smaller.
    EXPECT_EQ(DecodePictureFor(Path("photo.jpg"), 112, 64, Fit::Actual).width, 1000);
    EXPECT_EQ(DecodeEighthsFor(Path("photo.png"), 112, 64, Fit::Inside), 8);
    EXPECT_EQ(DecodeEighthsFor(Path("missing.jpg"), 112, 64, Fit::Inside), 8);
}

TEST_F(DecodeFile, TurnsAPhotoUprightAsItsTagSays)
{
    QImage photo(200, 100, QImage::Format_RGB32);
    photo.fill(Qt::white);
    QImageWriter writer(QString::fromStdString(Path("side.jpg")), "jpeg");
    writer.setTransformation(QImageIOHandler::TransformationRotate90);
    ASSERT_TRUE(writer.write(photo));
    const PixelBuffer upright = DecodePicture(Path("side.jpg"), 8);
    EXPECT_EQ(upright.width, 100);
    EXPECT_EQ(upright.height, 200);
}

TEST_F(DecodeFile, FailuresSayWhy)
{
    try {
        DecodePicture(Path("missing.png"), 8);
        ADD_FAILURE() << "no error";
    } catch (const PictureError& e) {
        EXPECT_EQ(e.fault(), Fault::CannotOpenFile);
        EXPECT_EQ(std::string(e.what()), "Cannot open file " + Path("missing.png"));
    }
    // A file that opens but holds no picture: the reader's own reason.
    {
        std::ofstream(Path("junk.png")) << "not a picture";
    }
    try {
        DecodePicture(Path("junk.png"), 8);
        ADD_FAILURE() << "no error";
    } catch (const PictureError& e) {
        EXPECT_EQ(e.fault(), Fault::PictureNotRead);
        EXPECT_EQ(std::string(e.what()), "Unsupported image format");
    }
}

}  // namespace
