// Where "Fill" cuts by default: a subject off the middle stays on the page,
// a picture with nothing that stands out keeps the centred cut exactly.
// The page positions are worked out by hand from the picture's geometry.
#include "ReducedPicture.h"

#include "SyntheticPictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace tamvero;

namespace {

struct Rect {
    int left, top, right, bottom;  // right and bottom exclusive
};

struct FocusCase {
    const char* name;
    int pictureWidth, pictureHeight;
    std::function<std::uint8_t(int, int)> level;
    int pageWidth, pageHeight;
    // The page pixels brighter than 200, inclusive; none when left empty.
    std::optional<Rect> bright;
    bool centred;  // FindFocus gives exactly the middle
};

// A grey 64 background with a white rectangle.
std::function<std::uint8_t(int, int)> Subject(Rect r)
{
    return [r](int x, int y) -> std::uint8_t {
        return x >= r.left && x < r.right && y >= r.top && y < r.bottom ? 255 : 64;
    };
}

class Focus : public testing::TestWithParam<FocusCase> {};

TEST_P(Focus, PutsTheCropOnWhatStandsOut)
{
    const FocusCase& c = GetParam();
    const PixelBuffer picture = synthetic::Grey(c.pictureWidth, c.pictureHeight, c.level);
    const ReducedPicture whole =
        ReducePicture(picture, c.pageWidth, c.pageHeight, Framing{Fit::Stretch});
    const auto [focusX, focusY] = FindFocus(whole, c.pageWidth, c.pageHeight);
    if (c.centred) {
        EXPECT_EQ(focusX, kCentredFocus);
        EXPECT_EQ(focusY, kCentredFocus);
    }
    Framing framing{Fit::Fill};
    framing.focusX = focusX;
    framing.focusY = focusY;
    const ScaledPicture page = ScaleReduced(whole, c.pageWidth, c.pageHeight, framing);
    std::optional<Rect> found;
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x) {
            if (page.grey[synthetic::At(page.width, x, y)] <= 200)
                continue;
            if (!found)
                found = Rect{x, y, x, y};
            found->left = std::min(found->left, x);
            found->top = std::min(found->top, y);
            found->right = std::max(found->right, x);
            found->bottom = std::max(found->bottom, y);
        }
    ASSERT_EQ(found.has_value(), c.bright.has_value());
    if (found) {
        EXPECT_EQ(found->left, c.bright->left);
        EXPECT_EQ(found->top, c.bright->top);
        EXPECT_EQ(found->right, c.bright->right);
        EXPECT_EQ(found->bottom, c.bright->bottom);
    }
}

INSTANTIATE_TEST_SUITE_P(
    ByHand, Focus,
    testing::Values(
        // 720 x 140 on 72 x 28: a page pixel is 5 picture pixels, the crop
        // 360 wide. Centred on the subject (x 640) it would pass the edge,
        // so it ends there: from x 360, the subject on columns 48 to 63.
        // Cut evenly (x 180 to 540) the page would show none of it.
        FocusCase{"WideSubjectRight", 720, 140, Subject({600, 40, 680, 100}), 72, 28,
                  Rect{48, 8, 63, 19}, false},
        // Against the picture's edge, which is no edge of the subject: the
        // crop starts at 0.
        FocusCase{"WideSubjectAtTheEdge", 720, 140, Subject({0, 40, 40, 100}), 72, 28,
                  Rect{0, 8, 7, 19}, false},
        // 180 x 400 on the menu's 90 x 40: 2 picture pixels a page pixel, the
        // crop 80 high, centred on y 60: from y 20, rows 10 to 29.
        FocusCase{"TallSubjectHigh", 180, 400, Subject({60, 40, 120, 80}), 90, 40,
                  Rect{30, 10, 59, 29}, false},
        // Two alike subjects, one high, one low: heads are high, the high
        // one is kept (the low one, y 300 to 340, is off the page).
        FocusCase{"TallTwoSubjectsTheHighOne", 180, 400,
                  [](int x, int y) -> std::uint8_t {
                      return x >= 60 && x < 120 && ((y >= 40 && y < 80) || (y >= 300 && y < 340))
                                 ? 255
                                 : 64;
                  },
                  90, 40, Rect{30, 10, 59, 29}, false},
        // 144 x 300 on the operator logo's 72 x 14: the crop 28 high, centred
        // on y 210: from y 196, rows 2 to 11.
        FocusCase{"TallSubjectLow", 144, 300, Subject({40, 200, 100, 220}), 72, 14,
                  Rect{20, 2, 49, 11}, false},
        // Already in the middle: the centred cut, x 180 to 540.
        FocusCase{"SubjectInTheMiddle", 720, 140, Subject({320, 40, 400, 100}), 72, 28,
                  Rect{28, 8, 43, 19}, true},
        // The page's proportions: nothing is cut, whatever stands out.
        FocusCase{"NothingCut", 144, 56, Subject({120, 10, 140, 30}), 72, 28, Rect{60, 5, 69, 14},
                  true},
        // Nothing stands out: a flat grey, a smooth ramp, an even texture
        // (squares of 10, the same in every window) all keep the centre.
        FocusCase{"Flat", 720, 140, [](int, int) -> std::uint8_t { return 64; }, 72, 28,
                  std::nullopt, true},
        FocusCase{"Ramp", 720, 140,
                  [](int x, int) { return static_cast<std::uint8_t>(x * 180 / 719); }, 72, 28,
                  std::nullopt, true},
        FocusCase{"EvenTexture", 720, 140,
                  [](int x, int y) -> std::uint8_t { return (x / 10 + y / 10) % 2 ? 120 : 40; }, 72,
                  28, std::nullopt, true},
        // Upright too, where the rows' weights fall towards the bottom.
        FocusCase{"EvenTextureUpright", 180, 400,
                  [](int x, int y) -> std::uint8_t { return (x / 10 + y / 10) % 2 ? 120 : 40; }, 90,
                  40, std::nullopt, true}),
    [](const testing::TestParamInfo<FocusCase>& param) { return param.param.name; });

TEST(Focus, AColourfulSubjectOutweighsABrighterGreyOne)
{
    // 720 x 140 on 72 x 28, as WideSubjectRight: on a grey 64, a white
    // square at x 40 to 120 and a yellow one (255, 255, 0; grey 246 on the
    // page, a little less contrast than the white's) at x 600 to 680. The
    // yellow one is kept: the crop from x 360, the yellow on columns 48 to
    // 63 and the white off the page. By contrast alone it would be the white.
    PixelBuffer picture{720, 140, PixelFormat::Rgb, {}};
    picture.bytes.resize(720 * 140 * 3);
    for (int y = 0; y < 140; ++y)
        for (int x = 0; x < 720; ++x) {
            std::uint8_t* p = picture.bytes.data() + synthetic::At(720, x, y) * 3;
            const bool band = y >= 40 && y < 100;
            const bool white = band && x >= 40 && x < 120;
            const bool yellow = band && x >= 600 && x < 680;
            p[0] = white || yellow ? 255 : 64;
            p[1] = white || yellow ? 255 : 64;
            p[2] = white ? 255 : yellow ? 0 : 64;
        }
    const ReducedPicture whole = ReducePicture(picture, 72, 28, Framing{Fit::Stretch});
    const auto [focusX, focusY] = FindFocus(whole, 72, 28);
    EXPECT_EQ(focusY, kCentredFocus);
    Framing framing{Fit::Fill};
    framing.focusX = focusX;
    framing.focusY = focusY;
    const ScaledPicture page = ScaleReduced(whole, 72, 28, framing);
    const auto bright = [&page](int x, int y) { return page.grey[synthetic::At(72, x, y)] > 200; };
    for (int y = 0; y < 28; ++y)
        for (int x = 0; x < 72; ++x)
            EXPECT_EQ(bright(x, y), x >= 48 && x <= 63 && y >= 8 && y <= 19) << x << ", " << y;
}

TEST(Focus, NeedsTheWholePictureElseKeepsTheCentre)
{
    // Finer cells for a part of the picture tell nothing of the rest.
    const PixelBuffer picture = synthetic::Grey(2880, 560, Subject({2400, 160, 2720, 400}));
    const ReducedPicture part = ReducePicture(picture, 72, 28, Framing{Fit::Fill, 800, 0, 0});
    ASSERT_LT(part.grid.columns * part.grid.cellWidth, 2880);
    ASSERT_NE(FindFocus(ReducePicture(picture, 72, 28, Framing{Fit::Stretch}), 72, 28).first,
              kCentredFocus);
    EXPECT_EQ(FindFocus(part, 72, 28), std::make_pair(kCentredFocus, kCentredFocus));
}

}  // namespace
