// Dithering a scaled page: every method on flat greys and a ramp, the tone
// controls, Otsu's threshold, and the white margin that no option changes.
#include "Dither.h"
#include "ReducedPicture.h"
#include "SyntheticPictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <stdexcept>
#include <string>

using namespace tamvero;
using synthetic::At;

namespace {

constexpr int kWidth = 112, kHeight = 64;

double BlackShare(const std::vector<std::uint8_t>& black)
{
    return std::accumulate(black.begin(), black.end(), 0.0) / static_cast<double>(black.size());
}

std::vector<std::uint8_t> OnPage(const PixelBuffer& picture, DitherMethod method)
{
    OneBitOptions options;
    options.method = method;
    options.fit = Fit::Stretch;
    return ConvertToOneBit(picture, kWidth, kHeight, options);
}

class EveryMethod : public testing::TestWithParam<DitherMethod> {};

TEST_P(EveryMethod, KeepsPureBlackAndWhitePure)
{
    EXPECT_EQ(BlackShare(OnPage(synthetic::Flat(kWidth, kHeight, 0), GetParam())), 1.0);
    EXPECT_EQ(BlackShare(OnPage(synthetic::Flat(kWidth, kHeight, 255), GetParam())), 0.0);
    // A black-and-white drawing comes through pixel for pixel.
    const PixelBuffer drawing = synthetic::Grey(kWidth, kHeight, [](int x, int y) {
        return static_cast<std::uint8_t>((x * 7 + y * 3) % 5 < 2 ? 0 : 255);
    });
    const std::vector<std::uint8_t> black = OnPage(drawing, GetParam());
    for (std::size_t i = 0; i < black.size(); ++i)
        ASSERT_EQ(black[i], drawing.bytes[i] == 0 ? 1 : 0) << "pixel " << i;
}

TEST_P(EveryMethod, RampGetsLighterSteadilyFromLeftToRight)
{
    const PixelBuffer ramp = synthetic::Grey(kWidth, kHeight, [](int x, int) {
        return static_cast<std::uint8_t>(x * 255 / (kWidth - 1));
    });
    const std::vector<std::uint8_t> black = OnPage(ramp, GetParam());
    // The black share of bands of 8 columns never rises (a little noise
    // allowed for error diffusion), from nearly all black to nearly none.
    double previous = 1.0;
    for (int band = 0; band < kWidth / 8; ++band) {
        int count = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = band * 8; x < band * 8 + 8; ++x)
                count += black[At(kWidth, x, y)];
        const double share = count / (8.0 * kHeight);
        EXPECT_LE(share, previous + 0.02) << "band " << band;
        if (band == 0) {
            EXPECT_GT(share, 0.9);
        }
        if (band == kWidth / 8 - 1) {
            EXPECT_LT(share, 0.1);
        }
        previous = share;
    }
}

INSTANTIATE_TEST_SUITE_P(Methods, EveryMethod,
                         testing::Values(DitherMethod::Threshold, DitherMethod::FloydSteinberg,
                                         DitherMethod::Atkinson, DitherMethod::Ordered));

class HalftoneMethod : public testing::TestWithParam<DitherMethod> {};

TEST_P(HalftoneMethod, MiddleGreyGivesAboutHalfBlack)
{
    const double share = BlackShare(OnPage(synthetic::Flat(kWidth, kHeight, 128), GetParam()));
    EXPECT_NEAR(share, 0.5, 0.03);
}

INSTANTIATE_TEST_SUITE_P(Methods, HalftoneMethod,
                         testing::Values(DitherMethod::FloydSteinberg, DitherMethod::Atkinson,
                                         DitherMethod::Ordered));

TEST(Dither, QuarterGreysGiveTheirShares)
{
    const auto share = [](DitherMethod method, std::uint8_t grey) {
        return BlackShare(OnPage(synthetic::Flat(kWidth, kHeight, grey), method));
    };
    for (DitherMethod method : {DitherMethod::FloydSteinberg, DitherMethod::Ordered}) {
        EXPECT_NEAR(share(method, 64), 0.75, 0.03);
        EXPECT_NEAR(share(method, 191), 0.25, 0.03);
    }
    // Atkinson drops a quarter of the error: darks come out darker and lights
    // lighter, its known gain in contrast.
    EXPECT_GT(share(DitherMethod::Atkinson, 64), 0.75);
    EXPECT_LT(share(DitherMethod::Atkinson, 191), 0.25);
}

TEST(Dither, ThresholdSplitsAtItsLevel)
{
    const PixelBuffer picture = synthetic::Grey(
        2, 1, [](int x, int) { return static_cast<std::uint8_t>(x == 0 ? 99 : 100); });
    OneBitOptions options;
    options.method = DitherMethod::Threshold;
    options.fit = Fit::Actual;
    options.threshold = 100;
    EXPECT_EQ(ConvertToOneBit(picture, 2, 1, options), (std::vector<std::uint8_t>{1, 0}));
    options.threshold = 0;
    EXPECT_EQ(ConvertToOneBit(picture, 2, 1, options), (std::vector<std::uint8_t>{0, 0}));
    options.threshold = 255;
    EXPECT_EQ(ConvertToOneBit(picture, 2, 1, options), (std::vector<std::uint8_t>{1, 1}));
}

TEST(Dither, OtsuSplitsTwoLevelsBetweenThem)
{
    // A dark and a light group of unequal sizes; Otsu's level lies between.
    const PixelBuffer picture = synthetic::Grey(
        20, 10, [](int x, int) { return static_cast<std::uint8_t>(x < 6 ? 40 : 200); });
    const ScaledPicture page = ScaleToArea(picture, 20, 10, Fit::Actual);
    const int threshold = OtsuThreshold(page);
    EXPECT_GT(threshold, 40);
    EXPECT_LE(threshold, 200);
    OneBitOptions options;
    options.method = DitherMethod::Threshold;
    const std::vector<std::uint8_t> black = Dither(page, options);
    for (int x = 0; x < 20; ++x)
        EXPECT_EQ(black[At(20, x, 5)], x < 6 ? 1 : 0) << "column " << x;
    // Pure black and white split in the middle.
    EXPECT_EQ(OtsuThreshold(ScaleToArea(
                  synthetic::Grey(
                      2, 1, [](int x, int) { return static_cast<std::uint8_t>(x == 0 ? 0 : 255); }),
                  2, 1, Fit::Actual)),
              128);
}

TEST(Dither, OtsuLooksOnlyAtThePicture)
{
    // A small dark picture centred on a white page: the margin does not pull
    // the threshold up, so the picture's two greys still split.
    const PixelBuffer picture = synthetic::Grey(
        20, 10, [](int x, int) { return static_cast<std::uint8_t>(x < 10 ? 30 : 90); });
    const ScaledPicture page = ScaleToArea(picture, kWidth, kHeight, Fit::Inside);
    const int threshold = OtsuThreshold(page);
    EXPECT_GT(threshold, 30);
    EXPECT_LE(threshold, 90);
}

TEST(Dither, ToneTable)
{
    const std::array<std::uint8_t, 256> identity = ToneTable(0, 0, false);
    for (std::size_t v = 0; v < 256; ++v)
        ASSERT_EQ(identity[v], v);
    const std::array<std::uint8_t, 256> inverted = ToneTable(0, 0, true);
    EXPECT_EQ(inverted[0], 255);
    EXPECT_EQ(inverted[255], 0);
    EXPECT_EQ(ToneTable(100, 0, false)[0], 255);   // brightness 100: all white
    EXPECT_EQ(ToneTable(-100, 0, false)[255], 0);  // -100: all black
    EXPECT_EQ(ToneTable(0, -100, false)[0], 128);  // contrast -100: flat middle grey
    EXPECT_EQ(ToneTable(0, -100, false)[255], 128);
    EXPECT_EQ(ToneTable(0, 100, false)[127], 0);  // contrast 100: a step at the middle
    EXPECT_EQ(ToneTable(0, 100, false)[128], 255);
    EXPECT_LT(ToneTable(0, 50, false)[64], 64);    // more contrast: darks darker
    EXPECT_GT(ToneTable(0, 50, false)[192], 192);  // and lights lighter
    EXPECT_EQ(ToneTable(20, 0, false)[100], 151);  // brightness shifts by 2.55 a step
}

TEST(Dither, MarginStaysWhiteWhateverTheOptions)
{
    // A white picture inverted is black, but the page around it stays white.
    OneBitOptions options;
    options.invert = true;
    for (DitherMethod method : {DitherMethod::Threshold, DitherMethod::FloydSteinberg,
                                DitherMethod::Atkinson, DitherMethod::Ordered}) {
        options.method = method;
        const std::vector<std::uint8_t> black =
            ConvertToOneBit(synthetic::Flat(50, 20, 255), kWidth, kHeight, options);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const bool inside = x >= 31 && x < 81 && y >= 22 && y < 42;
                ASSERT_EQ(black[At(kWidth, x, y)], inside ? 1 : 0) << x << "," << y;
            }
    }
}

TEST(Dither, ErrorDoesNotLeakIntoTheMargin)
{
    // A mid-grey picture inside a margin: diffusion near its edge must not
    // blacken the margin, and the picture keeps about half black.
    OneBitOptions options;
    options.method = DitherMethod::FloydSteinberg;
    const ScaledPicture page =
        ScaleToArea(synthetic::Flat(40, 40, 128), kWidth, kHeight, Fit::Inside);
    const std::vector<std::uint8_t> black = Dither(page, options);
    int inside = 0, insideBlack = 0;
    for (std::size_t i = 0; i < black.size(); ++i) {
        if (page.covered[i] == 0) {
            ASSERT_EQ(black[i], 0) << "pixel " << i;
        } else {
            ++inside;
            insideBlack += black[i];
        }
    }
    EXPECT_NEAR(insideBlack / static_cast<double>(inside), 0.5, 0.03);
}

TEST(Dither, RefusesOptionsOutOfRange)
{
    const ScaledPicture page = ScaleToArea(synthetic::Flat(4, 4, 0), 4, 4, Fit::Actual);
    for (const OneBitOptions& bad :
         {OneBitOptions{Fit::Inside, DitherMethod::Threshold, 101, 0, {}, false},
          OneBitOptions{Fit::Inside, DitherMethod::Threshold, 0, -101, {}, false},
          OneBitOptions{Fit::Inside, DitherMethod::Threshold, 0, 0, 256, false},
          OneBitOptions{Fit::Inside, DitherMethod::Threshold, 0, 0, -1, false}})
        EXPECT_THROW(Dither(page, bad), std::invalid_argument);
}

TEST(Dither, NamesOfFitsAndMethods)
{
    EXPECT_EQ(FitFromName("inside"), Fit::Inside);
    EXPECT_EQ(FitFromName("fill"), Fit::Fill);
    EXPECT_EQ(FitFromName("stretch"), Fit::Stretch);
    EXPECT_EQ(FitFromName("actual"), Fit::Actual);
    EXPECT_EQ(FitFromName("Inside"), std::nullopt);
    EXPECT_EQ(MethodFromName("threshold"), DitherMethod::Threshold);
    EXPECT_EQ(MethodFromName("floyd-steinberg"), DitherMethod::FloydSteinberg);
    EXPECT_EQ(MethodFromName("atkinson"), DitherMethod::Atkinson);
    EXPECT_EQ(MethodFromName("ordered"), DitherMethod::Ordered);
    EXPECT_EQ(MethodFromName("bayer"), std::nullopt);
}

// Grey pictures made pixel by pixel: what the automatic method is to make of
// each is known by construction.
PixelBuffer GreyPicture(int width, int height, const std::function<int(int, int)>& level)
{
    PixelBuffer picture{width, height, PixelFormat::Grey, {}};
    picture.bytes.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.bytes.push_back(static_cast<std::uint8_t>(std::clamp(level(x, y), 0, 255)));
    return picture;
}

// A fixed pseudo-random grain of -range .. range, as a photo's noise.
int Grain(int x, int y, int range)
{
    std::uint32_t h =
        static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return static_cast<int>(h % static_cast<std::uint32_t>(2 * range + 1)) - range;
}

struct VerdictCase {
    const char* name;
    PixelBuffer (*make)();
    bool drawing;
};

class SourceVerdict : public testing::TestWithParam<VerdictCase> {};

// Whatever the framing, the verdict is the whole picture's: a zoom into a
// flat corner of a photo or a crop of a logo's edge changes nothing.
TEST_P(SourceVerdict, IsThePicturesOwnInEveryFraming)
{
    const PixelBuffer picture = GetParam().make();
    const Framing framings[] = {{Fit::Inside},
                                {Fit::Fill},
                                {Fit::Stretch},
                                {Fit::Actual},
                                {Fit::Fill, 800, 30, -20},
                                {Fit::Inside, 25, 0, 0}};
    for (const Framing& framing : framings) {
        SCOPED_TRACE(static_cast<int>(framing.fit) * 10000 + framing.zoomPercent);
        const ReducedPicture reduced = ReducePicture(picture, kWidth, kHeight, framing);
        ASSERT_TRUE(reduced.drawing.has_value());
        EXPECT_EQ(*reduced.drawing, GetParam().drawing);
        const ScaledPicture page = ScaleReduced(reduced, kWidth, kHeight, framing);
        EXPECT_EQ(page.drawing, GetParam().drawing);
        EXPECT_EQ(ChosenMethod(page, OneBitOptions{}),
                  GetParam().drawing ? DitherMethod::Threshold : DitherMethod::Best);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, SourceVerdict,
    testing::Values(
        // Black box on white, its edges blurred over 4 pixels: a scanned logo.
        VerdictCase{"SoftEdgedLogo",
                    [] {
                        return GreyPicture(300, 200, [](int x, int y) {
                            const int inside = std::min({x - 60, 240 - x, y - 50, 150 - y});
                            return inside >= 4 ? 0 : inside <= 0 ? 255 : 255 - 64 * inside;
                        });
                    },
                    true},
        // Thin strokes, as text is: most of it the paper's one white.
        VerdictCase{"Strokes",
                    [] {
                        return GreyPicture(400, 120, [](int x, int y) {
                            return (x % 23 < 3 && y > 20 && y < 100) || (y % 40 == 0) ? 0 : 255;
                        });
                    },
                    true},
        // A photo at 40 % contrast: levels 77 to 178, with grain.
        VerdictCase{"LowContrastPhoto",
                    [] {
                        return GreyPicture(640, 480, [](int x, int y) {
                            const double r = std::hypot(x - 320, y - 200);
                            const double v =
                                r < 120 ? 0.6 + 0.3 * std::cos(r / 40) : 0.2 + 0.4 * y / 480;
                            return 77 + static_cast<int>(std::lround(100 * v)) + Grain(x, y, 3);
                        });
                    },
                    false},
        // A smooth gradient has as many values as it has cells across.
        VerdictCase{
            "SmoothGradient",
            [] { return GreyPicture(2000, 300, [](int x, int) { return x * 255 / 1999; }); },
            false},
        // A photo with 45 % of it blown out to white is still a photo.
        VerdictCase{"BlownOutSky",
                    [] {
                        return GreyPicture(600, 400, [](int x, int y) {
                            return y < 180 ? 255 : 60 + y / 4 + Grain(x, y, 20);
                        });
                    },
                    false}),
    [](const testing::TestParamInfo<VerdictCase>& param) { return std::string(param.param.name); });

TEST(SourceVerdict, ANearlyFlatCropNeverSplitsIntoHalves)
{
    // 3000 columns from grey 96 to 160: at actual size the page shows the
    // first 112, levels 96 to 98, a part of a smooth sky.
    const PixelBuffer ramp = GreyPicture(3000, 200, [](int x, int) { return 96 + x * 64 / 2999; });
    const Framing actual{Fit::Actual};
    const ScaledPicture page =
        ScaleReduced(ReducePicture(ramp, kWidth, kHeight, actual), kWidth, kHeight, actual);
    const auto halves = [&](const std::vector<std::uint8_t>& black) {
        double left = 0, right = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                (x < kWidth / 2 ? left : right) += black[static_cast<std::size_t>(y * kWidth + x)];
        const double half = kWidth / 2 * kHeight;
        return std::pair<double, double>{left / half, right / half};
    };
    // Auto: the picture is a photo, so the page is dithered: about 1 - 97 / 255
    // black on either side.
    const auto [left, right] = halves(Dither(page, OneBitOptions{}));
    EXPECT_NEAR(left, 1 - 97.0 / 255, 0.06);
    EXPECT_NEAR(right, 1 - 97.0 / 255, 0.06);
    // Threshold: levels within a few of each other are one group, split at
    // the middle grey: all of it darker, all black.
    EXPECT_EQ(OtsuThreshold(page), 128);
    OneBitOptions threshold;
    threshold.method = DitherMethod::Threshold;
    EXPECT_EQ(halves(Dither(page, threshold)), (std::pair<double, double>{1.0, 1.0}));
}

// With linear light the share of white is the grey's light: sRGB's 64, 128
// and 188 are 5.1 %, 21.6 % and 50.3 % of white's light (((v / 255 + 0.055)
// / 1.055)^2.4), where the sRGB halftones give a quarter, half and
// three quarters.
class LinearLight : public testing::TestWithParam<DitherMethod> {};

TEST_P(LinearLight, WhiteShareIsTheGreysLight)
{
    const std::pair<std::uint8_t, double> greys[] = {{64, 0.051}, {128, 0.216}, {188, 0.503}};
    for (const auto& [grey, light] : greys) {
        SCOPED_TRACE(grey);
        OneBitOptions options;
        options.method = GetParam();
        options.fit = Fit::Stretch;
        options.linearLight = true;
        const std::vector<std::uint8_t> black =
            ConvertToOneBit(synthetic::Flat(32, 32, grey), kWidth, kHeight, options);
        EXPECT_NEAR(1 - BlackShare(black), light, 0.02);
        options.linearLight = false;
        EXPECT_NEAR(1 - BlackShare(ConvertToOneBit(synthetic::Flat(32, 32, grey), kWidth, kHeight,
                                                   options)),
                    grey / 255.0, 0.02);
    }
}

INSTANTIATE_TEST_SUITE_P(Halftones, LinearLight,
                         testing::Values(DitherMethod::Best, DitherMethod::FloydSteinberg,
                                         DitherMethod::Ordered));

TEST(LinearLight, LeavesTheThresholdItsLevels)
{
    const PixelBuffer ramp = GreyPicture(256, 8, [](int x, int) { return x; });
    OneBitOptions options;
    options.method = DitherMethod::Threshold;
    options.threshold = 100;
    options.fit = Fit::Stretch;
    const std::vector<std::uint8_t> plain = ConvertToOneBit(ramp, kWidth, kHeight, options);
    options.linearLight = true;
    EXPECT_EQ(ConvertToOneBit(ramp, kWidth, kHeight, options), plain);
}

}  // namespace
