// The streaming reduction: rows in any order and any of the eight
// orientations land where the picture is seen; zoom and offset place it as
// worked out by hand; and a framing scaled from a kept intermediate gives
// the bytes a fresh decoding for it would.
#include "ReducedPicture.h"

#include "SyntheticPictures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

using namespace tamvero;

namespace {

std::vector<int> Greys(const ScaledPicture& page) { return {page.grey.begin(), page.grey.end()}; }

// The stored picture 3 wide, 2 high:  a b c / d e f.
constexpr int a = 10, b = 20, c = 30, d = 40, e = 50, f = 60;

struct OrientationCase {
    const char* name;
    Orientation orientation;
    int width, height;         // as seen
    std::vector<int> upright;  // as seen, row by row
};

class Orientations : public testing::TestWithParam<OrientationCase> {};

TEST_P(Orientations, TurnTheRowsAsTheTagSays)
{
    const OrientationCase& t = GetParam();
    ReducingSink sink(t.width, t.height, {Fit::Actual});
    sink.Begin({3, 2, PixelFormat::Grey, t.orientation}, 1);
    // Bottom row first: the order rows arrive in does not matter.
    const std::uint8_t bottom[] = {d, e, f}, top[] = {a, b, c};
    sink.Row(1, bottom);
    sink.Row(0, top);
    ASSERT_TRUE(sink.Complete());
    const ReducedPicture reduced = sink.Take();
    EXPECT_EQ(reduced.pictureWidth, t.width);
    EXPECT_EQ(reduced.pictureHeight, t.height);
    EXPECT_EQ(Greys(ScaleReduced(reduced, t.width, t.height, {Fit::Actual})), t.upright);
}

INSTANTIATE_TEST_SUITE_P(
    Exif, Orientations,
    testing::Values(
        OrientationCase{"Normal", Orientation::Normal, 3, 2, {a, b, c, d, e, f}},
        OrientationCase{
            "MirrorHorizontal", Orientation::MirrorHorizontal, 3, 2, {c, b, a, f, e, d}},
        OrientationCase{"Rotate180", Orientation::Rotate180, 3, 2, {f, e, d, c, b, a}},
        OrientationCase{"MirrorVertical", Orientation::MirrorVertical, 3, 2, {d, e, f, a, b, c}},
        OrientationCase{"Transpose", Orientation::Transpose, 2, 3, {a, d, b, e, c, f}},
        OrientationCase{"Rotate90", Orientation::Rotate90, 2, 3, {d, a, e, b, f, c}},
        OrientationCase{"Transverse", Orientation::Transverse, 2, 3, {f, c, e, b, d, a}},
        OrientationCase{"Rotate270", Orientation::Rotate270, 2, 3, {c, f, b, e, a, d}}),
    [](const testing::TestParamInfo<OrientationCase>& param) { return param.param.name; });

TEST(ReducingSink, DecodedSmallerAndTurned)
{
    // Stored 16 x 8, its left half black, turned a quarter clockwise: seen
    // 8 x 16 with the black half on top. On a 1 x 2 page each cell may take
    // 2 x 2 stored pixels, so the decoder may deliver 8 x 4.
    ReducingSink sink(1, 2, {Fit::Stretch});
    const PictureInfo info{16, 8, PixelFormat::Grey, Orientation::Rotate90};
    ASSERT_EQ(sink.MaxReduction(info), 2);
    sink.Begin(info, 2);
    const std::uint8_t row[] = {0, 0, 0, 0, 255, 255, 255, 255};
    for (int y = 0; y < 4; ++y)
        sink.Row(y, row);
    EXPECT_EQ(Greys(ScaleReduced(sink.Take(), 1, 2, {Fit::Stretch})), (std::vector<int>{0, 255}));
}

TEST(ReducingSink, InterlacedPassesGiveTheSameAsWholeRows)
{
    const PixelBuffer picture = synthetic::Grey(
        13, 11, [](int x, int y) { return static_cast<std::uint8_t>(x * 19 + y * 7); });
    const Framing framing{Fit::Stretch};
    ReducingSink sink(5, 4, framing);
    sink.Begin({13, 11, PixelFormat::Grey, Orientation::Normal}, 1);
    // Even columns of every row first, then the odd ones.
    for (int pass = 0; pass < 2; ++pass)
        for (int y = 10; y >= 0; --y) {
            std::vector<std::uint8_t> pixels;
            for (int x = pass; x < 13; x += 2)
                pixels.push_back(picture.bytes[static_cast<std::size_t>(y * 13 + x)]);
            sink.Pixels(y, pass, 2, static_cast<int>(pixels.size()), pixels.data());
        }
    ASSERT_TRUE(sink.Complete());
    EXPECT_EQ(Greys(ScaleReduced(sink.Take(), 5, 4, framing)),
              Greys(ScaleToArea(picture, 5, 4, Fit::Stretch)));
}

// Runs of one row repeated (a run-length BMP's empty rows) added at once
// give the cells that the rows one by one give, in every orientation, for
// a run inside the picture, at its edges, and through the unkept part of a
// zoomed-in grid.
TEST(ReducingSink, SameRowsAtOnceAsOneByOne)
{
    const int width = 37, height = 53;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);
    for (std::size_t i = 0; i < row.size(); ++i)
        row[i] = static_cast<std::uint8_t>(i * 29 % 251);
    for (const Framing framing :
         {Framing{Fit::Stretch}, Framing{Fit::Actual}, Framing{Fit::Fill, 400, 3, -2}}) {
        for (int o = 1; o <= 8; ++o) {
            SCOPED_TRACE(o);
            const PictureInfo info{width, height, PixelFormat::Rgb, static_cast<Orientation>(o)};
            ReducingSink once(9, 7, framing), each(9, 7, framing);
            once.Begin(info, 1);
            each.Begin(info, 1);
            const std::vector<std::uint8_t> other(row.size(), 90);
            for (int y = 0; y < height; ++y) {
                const bool repeated = (y >= 5 && y < 31) || y >= 44;
                if (!repeated) {
                    once.Row(y, other.data());
                    each.Row(y, other.data());
                } else if (each.WantsRow(y)) {
                    each.Row(y, row.data());
                }
            }
            once.SameRows(5, 31, row.data());
            once.SameRows(44, height, row.data());
            ASSERT_TRUE(once.Complete());
            ASSERT_TRUE(each.Complete());
            const ReducedPicture atOnce = once.Take(), oneByOne = each.Take();
            ASSERT_EQ(atOnce.light.size(), oneByOne.light.size());
            for (std::size_t i = 0; i < atOnce.light.size(); ++i)
                EXPECT_NEAR(atOnce.light[i], oneByOne.light[i], 1e-5) << i;
            EXPECT_EQ(atOnce.chroma, oneByOne.chroma);
        }
    }
}

// A run of alike pixels (a run-length picture's skipped ones) adds to every
// cell exactly what the same pixels one by one add, in each format, in runs
// that start and end inside cells and cross them.
TEST(ReducingSink, RepeatedPixelsAddAsThePixelsOneByOne)
{
    const std::uint8_t pixel[] = {200, 90, 30, 140};
    struct Run {
        int x, count;
    };
    for (const PixelFormat format :
         {PixelFormat::Grey, PixelFormat::GreyAlpha, PixelFormat::Rgb, PixelFormat::Rgba}) {
        for (const Run run : {Run{0, 37}, Run{3, 1}, Run{5, 29}, Run{36, 1}}) {
            SCOPED_TRACE(testing::Message()
                         << static_cast<int>(format) << " " << run.x << "+" << run.count);
            const std::size_t bytes = BytesPerPixel(format);
            std::vector<std::uint8_t> alike;
            for (int i = 0; i < run.count; ++i)
                alike.insert(alike.end(), pixel, pixel + bytes);
            const std::vector<std::uint8_t> rest(37 * bytes, 255);
            const auto reduce = [&](bool repeat) {
                ReducingSink sink(5, 3, {Fit::Stretch});
                sink.Begin({37, 9, format, Orientation::Normal}, 1);
                for (int y = 0; y < 9; ++y) {
                    if (y % 3 != 1) {
                        sink.Row(y, rest.data());
                        continue;
                    }
                    sink.Pixels(y, 0, 1, run.x, rest.data());
                    if (repeat)
                        sink.Repeat(y, run.x, run.count, alike.data(), 1);
                    else
                        sink.Pixels(y, run.x, 1, run.count, alike.data());
                    const int after = run.x + run.count;
                    sink.Pixels(y, after, 1, 37 - after, rest.data());
                }
                EXPECT_TRUE(sink.Complete());
                ReducedPicture reduced = sink.Take();
                return std::make_pair(reduced.light, reduced.chroma);
            };
            EXPECT_EQ(reduce(true), reduce(false));
        }
    }
}

// How colourful the whole picture's cells are: each pixel's spread of red,
// green and blue (200, 90, 30: 170), an alpha's share of it (140 of 255:
// 93.33), kept only in the whole picture's cells of a colour picture, and
// not when they are read for the verdict alone.
TEST(ReducingSink, ChromaIsThePixelsSpreadInTheWholePicturesCells)
{
    const auto chroma = [](PixelFormat format, const Framing& framing,
                           CellsKept kept = CellsKept::LightAndChroma) {
        const std::uint8_t pixel[] = {200, 90, 30, 140};
        const std::size_t bytes = BytesPerPixel(format);
        std::vector<std::uint8_t> row;
        for (int i = 0; i < 400; ++i)
            row.insert(row.end(), pixel, pixel + bytes);
        ReducingSink sink(8, 4, framing, kept);
        sink.Begin({400, 200, format, Orientation::Normal}, 1);
        for (int y = 0; y < 200; ++y)
            if (sink.WantsRow(y))
                sink.Row(y, row.data());
        const ReducedPicture reduced = sink.Take();
        EXPECT_TRUE(reduced.chroma.empty() || reduced.chroma.size() == reduced.light.size());
        return reduced.chroma;
    };
    const std::vector<float> opaque = chroma(PixelFormat::Rgb, Framing{Fit::Stretch});
    ASSERT_FALSE(opaque.empty());
    for (const float value : opaque)
        EXPECT_EQ(value, 170.0f);
    const std::vector<float> alpha = chroma(PixelFormat::Rgba, Framing{Fit::Stretch});
    ASSERT_FALSE(alpha.empty());
    for (const float value : alpha)
        EXPECT_NEAR(value, 170.0 * 140 / 255, 1e-3);
    EXPECT_TRUE(chroma(PixelFormat::Grey, Framing{Fit::Stretch}).empty());
    EXPECT_TRUE(chroma(PixelFormat::Rgb, Framing{Fit::Actual}).empty());
    EXPECT_TRUE(chroma(PixelFormat::Rgb, Framing{Fit::Stretch}, CellsKept::Light).empty());
}

struct FramingCase {
    const char* name;
    int pictureWidth, pictureHeight;
    std::vector<std::pair<int, int>> black;  // the picture's black pixels, the rest white
    int pageWidth, pageHeight;
    Framing framing;
    std::vector<std::pair<int, int>> pageBlack;                // worked out by hand
    int coveredLeft, coveredTop, coveredRight, coveredBottom;  // inclusive
};

class Framings : public testing::TestWithParam<FramingCase> {};

TEST_P(Framings, PlaceThePictureFromTheFit)
{
    const FramingCase& t = GetParam();
    const PixelBuffer picture = synthetic::Grey(t.pictureWidth, t.pictureHeight, [&](int x, int y) {
        for (const auto& [bx, by] : t.black)
            if (bx == x && by == y)
                return std::uint8_t{0};
        return std::uint8_t{255};
    });
    const ScaledPicture page =
        ScaleReduced(ReducePicture(picture, t.pageWidth, t.pageHeight, t.framing), t.pageWidth,
                     t.pageHeight, t.framing);
    for (int y = 0; y < t.pageHeight; ++y)
        for (int x = 0; x < t.pageWidth; ++x) {
            bool black = false;
            for (const auto& [bx, by] : t.pageBlack)
                black = black || (bx == x && by == y);
            const std::size_t at = static_cast<std::size_t>(y * t.pageWidth + x);
            EXPECT_EQ(page.grey[at], black ? 0 : 255) << x << "," << y;
            const bool covered = x >= t.coveredLeft && x <= t.coveredRight && y >= t.coveredTop &&
                                 y <= t.coveredBottom;
            EXPECT_EQ(page.covered[at], covered ? 1 : 0) << x << "," << y;
        }
}

INSTANTIATE_TEST_SUITE_P(
    ByHand, Framings,
    testing::Values(
        // Moved 3 right and 1 down: the corner pixel follows, the strips
        // it left are not the picture's.
        FramingCase{
            "ActualMoved", 8, 4, {{0, 0}}, 8, 4, {Fit::Actual, 100, 3, 1}, {{3, 1}}, 3, 1, 7, 3},
        // Twice the size about the page's centre (x = 4): page pixels 0 and
        // 1 show picture column 2 (2 to 2.5, 2.5 to 3).
        FramingCase{"ActualZoomed",
                    8,
                    1,
                    {{2, 0}},
                    8,
                    1,
                    {Fit::Actual, 200, 0, 0},
                    {{0, 0}, {1, 0}},
                    0,
                    0,
                    7,
                    0},
        // A 4 x 4 black picture, at (2, 2) by the fit, at half its size
        // about the page's centre: 2 x 2 at (3, 3).
        FramingCase{"InsideHalved",
                    4,
                    4,
                    {{0, 0},
                     {1, 0},
                     {2, 0},
                     {3, 0},
                     {0, 1},
                     {1, 1},
                     {2, 1},
                     {3, 1},
                     {0, 2},
                     {1, 2},
                     {2, 2},
                     {3, 2},
                     {0, 3},
                     {1, 3},
                     {2, 3},
                     {3, 3}},
                    8,
                    8,
                    {Fit::Inside, 50, 0, 0},
                    {{3, 3}, {4, 3}, {3, 4}, {4, 4}},
                    3,
                    3,
                    4,
                    4},
        // Fill cuts columns 2 to 5 of an 8 x 4 picture onto a 4 x 4 page;
        // moved 2 left it shows columns 4 to 7: black column 6 at page
        // column 2.
        FramingCase{"FillMovedLeft",
                    8,
                    4,
                    {{6, 0}, {6, 1}, {6, 2}, {6, 3}},
                    4,
                    4,
                    {Fit::Fill, 100, -2, 0},
                    {{2, 0}, {2, 1}, {2, 2}, {2, 3}},
                    0,
                    0,
                    3,
                    3}),
    [](const testing::TestParamInfo<FramingCase>& param) { return param.param.name; });

// A picture with detail everywhere, larger than the page by a factor of 10.
PixelBuffer Busy(int width, int height)
{
    return synthetic::Grey(width, height, [](int x, int y) {
        return static_cast<std::uint8_t>((x * 7919 + y * 104729 + x * y) % 251);
    });
}

TEST(ReducedPicture, KeptCellsGiveTheBytesOfAFreshDecoding)
{
    const PixelBuffer picture = Busy(1200, 700);
    const Framing start{Fit::Fill};
    const ReducedPicture kept = ReducePicture(picture, 112, 64, start);
    // Every fit, zoom-outs down to the least, moves far beyond the page.
    for (const Framing& next :
         {Framing{Fit::Fill, 100, 20, 0}, Framing{Fit::Fill, 150, 5, -3},
          Framing{Fit::Fill, 170, -12, 6}, Framing{Fit::Fill, 60, 3, 0},
          Framing{Fit::Fill, 40, 0, 0}, Framing{Fit::Fill, 100, -110, 60}, Framing{Fit::Inside},
          Framing{Fit::Inside, kMinZoomPercent, 7, 7}, Framing{Fit::Inside, 175, -30, 0},
          Framing{Fit::Stretch}, Framing{Fit::Stretch, 120, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(next.fit) << " " << next.zoomPercent
                                        << " " << next.offsetX << "," << next.offsetY);
        ASSERT_TRUE(HoldsDetailFor(kept, 112, 64, next));
        EXPECT_EQ(ScaleReduced(kept, 112, 64, next).grey,
                  ScaleReduced(ReducePicture(picture, 112, 64, next), 112, 64, next).grey);
    }
    // Twice the size and more needs finer cells than these, and so does
    // one picture pixel per page pixel.
    EXPECT_FALSE(HoldsDetailFor(kept, 112, 64, {Fit::Fill, 200, 0, 0}));
    EXPECT_FALSE(HoldsDetailFor(kept, 112, 64, {Fit::Inside, 400, 0, 0}));
    EXPECT_FALSE(HoldsDetailFor(kept, 112, 64, {Fit::Actual}));
}

// Finer cells read for a zoom serve that zoom's moves within a quarter of a
// page, and the bytes are again those of a fresh decoding.
TEST(ReducedPicture, FinerCellsServeMovesNearThePage)
{
    const PixelBuffer picture = Busy(1200, 700);
    const ReducedPicture kept = ReducePicture(picture, 112, 64, {Fit::Fill, 400, 0, 0});
    for (const Framing& next : {Framing{Fit::Fill, 400, 25, -14}, Framing{Fit::Fill, 300, 0, 0},
                                Framing{Fit::Inside, 420, 0, 0},
                                Framing{Fit::Fill, 800, 0, 0}}) {  // cells of 1 are the finest
        SCOPED_TRACE(next.zoomPercent);
        ASSERT_TRUE(HoldsDetailFor(kept, 112, 64, next));
        EXPECT_EQ(ScaleReduced(kept, 112, 64, next).grey,
                  ScaleReduced(ReducePicture(picture, 112, 64, next), 112, 64, next).grey);
    }
    EXPECT_FALSE(HoldsDetailFor(kept, 112, 64, {Fit::Fill, 400, 60, 0}));  // beyond the margin
    EXPECT_FALSE(HoldsDetailFor(kept, 112, 64, {Fit::Fill}));              // coarser cells
}

struct GridCase {
    const char* name;
    int pictureWidth, pictureHeight;
    Framing framing;
    CellGrid grid;  // worked out by hand for a 112 x 64 page
};

class Grids : public testing::TestWithParam<GridCase> {};

TEST_P(Grids, DependOnThePictureThePageAndTheDetailNeeded)
{
    const GridCase& t = GetParam();
    EXPECT_EQ(PlanCells(t.pictureWidth, t.pictureHeight, 112, 64, t.framing), t.grid);
}

// 1200 x 700: filled, a page pixel spans 10.7 picture pixels each way, so
// level 1's cells are 3 x 3 (a quarter, rounded) for the whole picture,
// 400 x 234 of them, whatever the fit; they serve every framing by which a
// page pixel spans more than 6 picture pixels.
INSTANTIATE_TEST_SUITE_P(
    ByHand, Grids,
    testing::Values(
        GridCase{"Inside", 1200, 700, {Fit::Inside}, {3, 3, 0, 0, 400, 234}},
        GridCase{"Fill", 1200, 700, {Fit::Fill}, {3, 3, 0, 0, 400, 234}},
        GridCase{"Stretch", 1200, 700, {Fit::Stretch}, {3, 3, 0, 0, 400, 234}},
        GridCase{
            "InsideLeast", 1200, 700, {Fit::Inside, kMinZoomPercent, 0, 0}, {3, 3, 0, 0, 400, 234}},
        GridCase{"FillMovedFar", 1200, 700, {Fit::Fill, 170, -100, 50}, {3, 3, 0, 0, 400, 234}},
        // Fill at 230 %: a page pixel spans 4.66 picture pixels, no more
        // than two cells of 3; level 2 has cells of 1. The page reads
        // picture columns 339.1 to 860.9, rows 200.9 to 499.1; a quarter
        // page around: 130.4 and 74.5 more.
        GridCase{"FillZoomed", 1200, 700, {Fit::Fill, 230, 0, 0}, {1, 1, 208, 125, 784, 450}},
        // One picture pixel per page pixel: the 112 x 64 at the corner and
        // a quarter page beyond, nothing else.
        GridCase{"Actual", 1200, 700, {Fit::Actual}, {1, 1, 0, 0, 140, 80}},
        // 6000 x 500: filled, a page pixel spans 7.8 picture pixels;
        // stretched, 53.6 across, whose sixteenth (3) is the cell across,
        // 7.8 / 4 = 2 down: still level 1, the whole picture.
        GridCase{"FillPanorama", 6000, 500, {Fit::Fill}, {3, 2, 0, 0, 2000, 250}},
        // 12000 x 500: the cell across would be 107.1 / 16 = 7, too large
        // for Fill's 7.8 a page pixel; level 2 has 3 x 1. The page reads
        // 875 columns from 5562.5, and 219 more either side are kept.
        GridCase{"FillWiderStill", 12000, 500, {Fit::Fill}, {3, 1, 1781, 0, 438, 500}},
        // Smaller than four cells per page pixel: the picture itself, for
        // any framing.
        GridCase{"SmallActual", 100, 50, {Fit::Actual}, {1, 1, 0, 0, 100, 50}},
        GridCase{"SmallZoomed", 100, 50, {Fit::Fill, 1600, 9, 9}, {1, 1, 0, 0, 100, 50}}),
    [](const testing::TestParamInfo<GridCase>& param) { return param.param.name; });

// A decoder that decodes smaller (JPEG) made cells of 4 x 4 stored pixels
// at 1/4 for the fit; four times larger, a fresh decoding would be at full
// size with cells of 1: the kept cells do not do.
TEST(ReducedPicture, CellsOfAReducedDecodingServeOnlyTheirGroup)
{
    const Framing fit{Fit::Fill};
    ReducingSink sink(112, 64, fit);
    const PictureInfo info{2000, 1200, PixelFormat::Grey, Orientation::Normal};
    ASSERT_EQ(sink.MaxReduction(info), 4);  // 2000 / 112 / 4 = 4.5 pixels a cell
    sink.Begin(info, 4);
    const std::vector<std::uint8_t> row(500, 128);
    for (int y = 0; y < 300; ++y)
        sink.Row(y, row.data());
    const ReducedPicture kept = sink.Take();
    EXPECT_TRUE(HoldsDetailFor(kept, 112, 64, {Fit::Fill, 150, 4, 4}));
    EXPECT_FALSE(HoldsDetailFor(kept, 112, 64, {Fit::Fill, 400, 0, 0}));
}

TEST(ReducedPicture, StaysSmallWhateverThePictureSize)
{
    for (const Framing& framing :
         {Framing{Fit::Inside}, Framing{Fit::Fill}, Framing{Fit::Stretch}, Framing{Fit::Actual},
          Framing{Fit::Fill, kMaxZoomPercent, 0, 0}, Framing{Fit::Fill, kMinZoomPercent, 0, 0}}) {
        const CellGrid grid = PlanCells(15000, 15000, 112, 64, framing);
        SCOPED_TRACE(framing.zoomPercent);
        EXPECT_LE(grid.columns, 16 * 112);
        EXPECT_LE(grid.rows, 16 * 64);
        EXPECT_GT(grid.columns, 0);
    }
}

TEST(ReducedPicture, FlatToneSurvivesLargeCells)
{
    const PixelBuffer flat = synthetic::Flat(3001, 2003, 128);
    const ScaledPicture page =
        ScaleReduced(ReducePicture(flat, 112, 64, {Fit::Fill}), 112, 64, {Fit::Fill});
    EXPECT_EQ(Greys(page), std::vector<int>(112 * 64, 128));
}

// Two values that differ in one group of bits, each in a quarter of the
// cells, scattered among distinct ones: half the cells hold a few exact
// values, a drawing, only when equal values are found wherever their bits
// differ from the other's. The distinct cells alone are a photo.
TEST(CellsLookLikeDrawing, FindsEqualValuesWhicheverBitsTellThemApart)
{
    const auto cells = [](std::uint32_t flip) {
        std::uint32_t pattern = 0x3F000000u;  // 0.5
        float first = 0, second = 0;
        std::memcpy(&first, &pattern, sizeof first);
        pattern ^= flip;
        std::memcpy(&second, &pattern, sizeof second);
        std::vector<float> light;
        for (int i = 0; i < 50; ++i) {
            light.push_back(i % 2 ? second : first);
            light.push_back(0.6f + 0.002f * static_cast<float>(i));
        }
        return light;
    };
    for (const std::uint32_t flip :
         {0x1u, 0x400u, 0x800u, 0x200000u, 0x400000u, 0x2000000u, 0x20000000u, 0x2000801u}) {
        SCOPED_TRACE(flip);
        EXPECT_TRUE(CellsLookLikeDrawing(cells(flip)));
    }
    std::vector<float> distinct;
    for (int i = 0; i < 100; ++i)
        distinct.push_back(0.6f + 0.002f * static_cast<float>(i));
    EXPECT_FALSE(CellsLookLikeDrawing(distinct));
}

}  // namespace
