// Scaling onto a page: where each fit puts the picture, averaging in linear
// light, transparency, and how far a JPEG may be reduced while decoding.
#include "ScaleToArea.h"
#include "SyntheticPictures.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace tamvero;
using synthetic::At;

namespace {

struct Rect {
    int left, top, width, height;
};

// The rectangle of covered page pixels, checked to be one solid rectangle.
Rect CoveredRect(const ScaledPicture& page)
{
    int left = page.width, top = page.height, right = -1, bottom = -1, count = 0;
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x)
            if (page.covered[At(page.width, x, y)] != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                ++count;
            }
    const Rect r{left, top, right - left + 1, bottom - top + 1};
    EXPECT_EQ(count, r.width * r.height) << "covered area is not a rectangle";
    return r;
}

struct FitCase {
    const char* name;
    int pictureWidth, pictureHeight;
    Fit fit;
    Rect covered;  // on the 112 x 64 screen page
};

class FitPlacesThePicture : public testing::TestWithParam<FitCase> {};

TEST_P(FitPlacesThePicture, CoversWhatTheFitSays)
{
    const FitCase& c = GetParam();
    const ScaledPicture page =
        ScaleToArea(synthetic::Flat(c.pictureWidth, c.pictureHeight, 0), 112, 64, c.fit);
    const Rect r = CoveredRect(page);
    EXPECT_EQ(r.left, c.covered.left);
    EXPECT_EQ(r.top, c.covered.top);
    EXPECT_EQ(r.width, c.covered.width);
    EXPECT_EQ(r.height, c.covered.height);
    // Uncovered pixels are white, covered ones the picture's black.
    for (std::size_t i = 0; i < page.grey.size(); ++i)
        ASSERT_EQ(page.grey[i], page.covered[i] != 0 ? 0 : 255) << "pixel " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Fits, FitPlacesThePicture,
    testing::Values(FitCase{"WideInside", 200, 100, Fit::Inside, {0, 4, 112, 56}},
                    FitCase{"TallInside", 100, 200, Fit::Inside, {40, 0, 32, 64}},
                    FitCase{"SmallInsideNotEnlarged", 50, 20, Fit::Inside, {31, 22, 50, 20}},
                    FitCase{"SmallStretch", 50, 20, Fit::Stretch, {0, 0, 112, 64}},
                    FitCase{"SmallFill", 50, 20, Fit::Fill, {0, 0, 112, 64}},
                    FitCase{"WideFill", 200, 100, Fit::Fill, {0, 0, 112, 64}},
                    FitCase{"LargeActual", 200, 100, Fit::Actual, {0, 0, 112, 64}},
                    FitCase{"SmallActual", 50, 20, Fit::Actual, {0, 0, 50, 20}},
                    FitCase{"OnePixelInside", 1, 1, Fit::Inside, {55, 31, 1, 1}},
                    FitCase{"HairlineInside", 5000, 2, Fit::Inside, {0, 31, 112, 1}}),
    [](const testing::TestParamInfo<FitCase>& param) { return param.param.name; });

// Three vertical bands, black, white, black, of 100 columns each: the page
// column shows which part of the picture each fit maps where.
struct BandCase {
    const char* name;
    Fit fit;
    int column;
    std::uint8_t grey;  // at the page's middle row
};

class FitMapsTheBands : public testing::TestWithParam<BandCase> {};

TEST_P(FitMapsTheBands, PageColumnShowsTheExpectedBand)
{
    const PixelBuffer bands = synthetic::Grey(
        300, 100, [](int x, int) { return static_cast<std::uint8_t>(x / 100 == 1 ? 255 : 0); });
    const BandCase& c = GetParam();
    const ScaledPicture page = ScaleToArea(bands, 112, 64, c.fit);
    EXPECT_EQ(page.grey[At(112, c.column, 32)], c.grey);
}

INSTANTIATE_TEST_SUITE_P(Bands, FitMapsTheBands,
                         testing::Values(
                             // Fill: scale 0.64, picture columns 62.5 to 237.5 shown, the white
                             // band (100 to 200) in the middle 64 columns.
                             BandCase{"FillLeftEdgeBlack", Fit::Fill, 0, 0},
                             BandCase{"FillCentreWhite", Fit::Fill, 56, 255},
                             BandCase{"FillRightEdgeBlack", Fit::Fill, 111, 0},
                             BandCase{"FillWhiteStartsAt24", Fit::Fill, 24, 255},
                             BandCase{"FillBlackUntil23", Fit::Fill, 23, 0},
                             // Stretch: each band 37.3 columns.
                             BandCase{"StretchFirstBand", Fit::Stretch, 36, 0},
                             BandCase{"StretchSecondBand", Fit::Stretch, 38, 255},
                             BandCase{"StretchThirdBand", Fit::Stretch, 75, 0},
                             // Actual: picture columns as they are.
                             BandCase{"ActualColumn99", Fit::Actual, 99, 0},
                             BandCase{"ActualColumn100", Fit::Actual, 100, 255}),
                         [](const testing::TestParamInfo<BandCase>& param) {
                             return param.param.name;
                         });

TEST(ScaleToArea, AveragesInLinearLight)
{
    // A checkerboard of black and white pixels halved: each page pixel gets
    // two of each, half the light, which sRGB encodes as 188 (not 128, the
    // mean of the codes, nor 0 or 255, what a nearest pick gives).
    const PixelBuffer checker = synthetic::Grey(
        224, 128, [](int x, int y) { return static_cast<std::uint8_t>((x + y) % 2 ? 255 : 0); });
    const ScaledPicture page = ScaleToArea(checker, 112, 64, Fit::Stretch);
    for (std::uint8_t grey : page.grey)
        ASSERT_EQ(grey, 188);
}

TEST(ScaleToArea, KeepsFlatTonesExactly)
{
    // Every code survives a reduction that averages equal pixels.
    for (int level = 0; level < 256; ++level) {
        const auto g = static_cast<std::uint8_t>(level);
        const ScaledPicture page = ScaleToArea(synthetic::Flat(67, 31, g), 20, 10, Fit::Stretch);
        ASSERT_EQ(page.grey.front(), g);
        ASSERT_EQ(page.grey.back(), g);
    }
}

struct ColourCase {
    const char* name;
    std::uint8_t r, g, b, a;
    int grey;
};

class ColourBecomesGrey : public testing::TestWithParam<ColourCase> {};

TEST_P(ColourBecomesGrey, ByItsLightWithTransparencyAsWhite)
{
    const ColourCase& c = GetParam();
    const ScaledPicture page =
        ScaleToArea(synthetic::Rgba(4, 4, c.r, c.g, c.b, c.a), 4, 4, Fit::Actual);
    EXPECT_NEAR(page.grey[0], c.grey, 1);
}

INSTANTIATE_TEST_SUITE_P(Colours, ColourBecomesGrey,
                         testing::Values(ColourCase{"Black", 0, 0, 0, 255, 0},
                                         ColourCase{"White", 255, 255, 255, 255, 255},
                                         ColourCase{"TransparentBlack", 0, 0, 0, 0, 255},
                                         ColourCase{"HalfTransparentBlack", 0, 0, 0, 128, 188},
                                         ColourCase{"Green", 0, 255, 0, 255, 220},  // linear 0.7152
                                         ColourCase{"Red", 255, 0, 0, 255, 127},    // linear 0.2126
                                         ColourCase{"Blue", 0, 0, 255, 255, 76}),   // linear 0.0722
                         [](const testing::TestParamInfo<ColourCase>& param) {
                             return param.param.name;
                         });

TEST(ScaleToArea, RefusesInconsistentBuffers)
{
    PixelBuffer short_ = synthetic::Flat(4, 4, 0);
    short_.bytes.pop_back();
    EXPECT_THROW(ScaleToArea(short_, 4, 4, Fit::Inside), std::invalid_argument);
    PixelBuffer rgb = synthetic::Flat(4, 4, 0);
    rgb.format = PixelFormat::Rgb;  // 16 bytes are not 4 x 4 x 3
    EXPECT_THROW(ScaleToArea(rgb, 4, 4, Fit::Inside), std::invalid_argument);
    EXPECT_THROW(ScaleToArea(PixelBuffer{}, 4, 4, Fit::Inside), std::invalid_argument);
    EXPECT_THROW(ScaleToArea(synthetic::Flat(4, 4, 0), 0, 4, Fit::Inside), std::invalid_argument);
}

struct EighthsCase {
    int pictureWidth, pictureHeight;
    Fit fit;
    int eighths;
};

class JpegReduction : public testing::TestWithParam<EighthsCase> {};

TEST_P(JpegReduction, LeavesFourPicturePixelsPerPagePixel)
{
    const EighthsCase& c = GetParam();
    EXPECT_EQ(JpegDecodeEighths(c.pictureWidth, c.pictureHeight, 112, 64, c.fit), c.eighths);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, JpegReduction,
    testing::Values(EighthsCase{6000, 4000, Fit::Inside, 1},  // 750 x 500
                    EighthsCase{6000, 4000, Fit::Fill, 1},
                    EighthsCase{6000, 4000, Fit::Actual, 8},   // needs every pixel
                    EighthsCase{1000, 600, Fit::Inside, 4},    // 500 x 300
                    EighthsCase{3584, 2047, Fit::Stretch, 2},  // 896 x 511: one row short at 1
                    EighthsCase{400, 300, Fit::Inside, 8},
                    EighthsCase{12000, 500, Fit::Inside, 5}));  // 7500 x 312

}  // namespace
