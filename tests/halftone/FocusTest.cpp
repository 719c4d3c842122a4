// Where "Fill" cuts by default: a subject off the middle stays on the page,
// a colourful one outweighs a grey one of a little more contrast, and a
// picture with nothing that stands out keeps the centred cut exactly.
// The page positions are worked out by hand from the picture's geometry.
#include "ReducedPicture.h"

#include "SyntheticPictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>

using namespace tamvero;

namespace {

struct Rect {
    int left, top, right, bottom;  // right and bottom exclusive
};

using Colour = std::array<std::uint8_t, 3>;

struct FocusCase {
    const char* name;
    int pictureWidth, pictureHeight;
    std::function<std::uint8_t(int, int)> level;  // a grey picture, or
    int pageWidth, pageHeight;
    // The page pixels brighter than 200, inclusive; none when left empty.
    std::optional<Rect> bright;
    bool centred;                              // FindFocus gives exactly the middle
    std::function<Colour(int, int)> colour{};  // a colour picture
};

// A grey 64 background with a white rectangle.
std::function<std::uint8_t(int, int)> Subject(Rect r)
{
    return [r](int x, int y) -> std::uint8_t {
        return x >= r.left && x < r.right && y >= r.top && y < r.bottom ? 255 : 64;
    };
}

// On a grey 64, a white square and a yellow one (255, 255, 0: grey 246 on
// the page, a little less contrast than the white's, but colourful).
std::function<Colour(int, int)> WhiteAndYellow(Rect white, Rect yellow)
{
    return [white, yellow](int x, int y) -> Colour {
        const auto in = [x, y](Rect r) {
            return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
        };
        if (in(white))
            return {255, 255, 255};
        if (in(yellow))
            return {255, 255, 0};
        return {64, 64, 64};
    };
}

class Focus : public testing::TestWithParam<FocusCase> {};

TEST_P(Focus, PutsTheCropOnWhatStandsOut)
{
    const FocusCase& c = GetParam();
    const PixelBuffer picture = c.colour
                                    ? synthetic::Rgb(c.pictureWidth, c.pictureHeight, c.colour)
                                    : synthetic::Grey(c.pictureWidth, c.pictureHeight, c.level);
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
        // A colourful subject outweighs a grey one of a little more
        // contrast, as WideSubjectRight: the crop from x 360, the yellow
        // square on columns 48 to 63, the white one (x 40 to 120) off the
        // page. By contrast alone it would be the white.
        FocusCase{"WideColourfulSubject", 720, 140, nullptr, 72, 28, Rect{48, 8, 63, 19}, false,
                  WhiteAndYellow({40, 40, 120, 100}, {600, 40, 680, 100})},
        // Upright, against the rows' weights too: a yellow square low (y 240
        // to 280) is kept over a wider white band high (x 20 to 160, y 40 to
        // 80), the crop 80 high centred on y 260, from y 220: rows 10 to 29,
        // columns 30 to 59 (the white band would give columns 10 to 79).
        FocusCase{"TallColourfulSubjectLow", 180, 400, nullptr, 90, 40, Rect{30, 10, 59, 29}, false,
                  WhiteAndYellow({20, 40, 160, 80}, {60, 240, 120, 280})},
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
