// Where the Convert picture panel opens: PlanPlacement's geometry alone, on
// screens of the sizes that matter, every expected rectangle worked out by
// hand from the steps its header gives (the gap between windows is 8).

#include "Placement.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct Case {
    std::string name;
    QRect screen;
    QRect window;
    QRect page;
    std::vector<QSize> sizes;
    QSize smallest;
    int scrollBar;
    QRect dialog;                 // expected
    std::optional<QPoint> moved;  // expected
    int layout;                   // expected
    bool clearOfPage = true;      // whether the screen has room for that
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class Placement : public testing::TestWithParam<Case> {};

TEST_P(Placement, GoesWhereWorkedOut)
{
    const Case& c = GetParam();
    const PlacementPlan plan =
        PlanPlacement(c.screen, c.window, c.page, c.sizes, c.smallest, c.scrollBar);
    EXPECT_EQ(plan.dialog, c.dialog);
    EXPECT_EQ(plan.window, c.moved);
    EXPECT_EQ(plan.layout, c.layout);
}

TEST_P(Placement, StaysOnTheScreenAndOffThePageWhereItCan)
{
    const Case& c = GetParam();
    const PlacementPlan plan =
        PlanPlacement(c.screen, c.window, c.page, c.sizes, c.smallest, c.scrollBar);
    EXPECT_TRUE(c.screen.contains(plan.dialog));
    if (c.clearOfPage) {
        const QPoint moved = plan.window.value_or(c.window.topLeft()) - c.window.topLeft();
        EXPECT_FALSE(plan.dialog.intersects(c.page.translated(moved)));
    }
}

const QRect kWide(0, 0, 1600, 1000);
const QRect kLaptop(0, 0, 1280, 800);

INSTANTIATE_TEST_SUITE_P(Screens, Placement,
                         testing::Values(
                             // Room at the right: 100 + 800 + 8.
                             Case{"right_of_the_window",
                                  kWide,
                                  {100, 100, 800, 450},
                                  {200, 200, 300, 100},
                                  {{400, 300}},
                                  {196, 177},
                                  14,
                                  {908, 100, 400, 300},
                                  std::nullopt,
                                  0},
                             // Right: 1508 + 400 > 1600; left: 1000 - 8 - 400.
                             Case{"left_when_the_right_is_short",
                                  kWide,
                                  {1000, 100, 500, 400},
                                  {1100, 200, 300, 100},
                                  {{400, 300}},
                                  {196, 177},
                                  14,
                                  {592, 100, 400, 300},
                                  std::nullopt,
                                  0},
                             // Neither side on a 1000 x 1000 screen; below: 50 + 400 + 8.
                             Case{"below_when_neither_side",
                                  {0, 0, 1000, 1000},
                                  {100, 50, 800, 400},
                                  {200, 100, 300, 100},
                                  {{400, 300}},
                                  {196, 177},
                                  14,
                                  {100, 458, 400, 300},
                                  std::nullopt,
                                  0},
                             // 1280 x 800: the wide panel fits no side (1041 + 383 > 1280), the
                             // folded one does at the right (1041 + 227 = 1268).
                             Case{"folded_beside_the_window",
                                  kLaptop,
                                  {250, 181, 783, 459},
                                  {380, 345, 360, 140},
                                  {{383, 303}, {227, 405}},
                                  {196, 177},
                                  14,
                                  {1041, 181, 227, 405},
                                  std::nullopt,
                                  1},
                             // Without a folded layout the window moves over: 783 + 8 + 383 =
                             // 1174, centred from (1280 - 1174) / 2 = 53; the panel at 53 + 791.
                             Case{"window_moved_over",
                                  kLaptop,
                                  {250, 181, 783, 459},
                                  {380, 345, 360, 140},
                                  {{383, 303}},
                                  {196, 177},
                                  14,
                                  {844, 181, 383, 303},
                                  QPoint(53, 181),
                                  0},
                             // 1600 x 1000 at twice the scale (800 x 500): no side even moved
                             // (783 + 8 + 227 > 800, 459 + 8 + 303 > 500). Right of the page
                             // (x 508 to 799) the folded panel shows whole; the wide one would
                             // be cut to 292 wide. Centred on the window's 260: 260 - 202 = 58.
                             Case{"over_the_window_beside_the_page",
                                  {0, 0, 800, 500},
                                  {9, 31, 783, 459},
                                  {140, 195, 360, 140},
                                  {{383, 303}, {227, 405}},
                                  {196, 177},
                                  14,
                                  {508, 58, 227, 405},
                                  std::nullopt,
                                  1},
                             // Only the wide layout: right of the page 292 wide, so cut to 292
                             // and 14 taller for the bar (317); above the page (187 high) it
                             // would show 397 x 187 of 383 x 303, less. y = 260 - 158 = 102,
                             // within 0 .. 500 - 317.
                             Case{"smaller_with_its_controls_scrolling",
                                  {0, 0, 800, 500},
                                  {9, 31, 783, 459},
                                  {140, 195, 360, 140},
                                  {{383, 303}},
                                  {196, 177},
                                  14,
                                  {508, 102, 292, 317},
                                  std::nullopt,
                                  0},
                             // 1280 x 800 at twice the scale (640 x 400) with the wallpaper page
                             // (560 x 320): no part beside the page holds even 196 x 177. At the
                             // right the smallest width, 196 at x 444, 317 high from y
                             // 199 - 158 = 41 (a QRect centre rounds down), hides 146 x 306
                             // of the page; the left would hide 166 x 306,
                             // below 397 x 149, above 397 x 125.
                             Case{"no_room_hides_the_least",
                                  {0, 0, 640, 400},
                                  {4, 16, 632, 368},
                                  {30, 52, 560, 320},
                                  {{383, 303}},
                                  {196, 177},
                                  14,
                                  {444, 41, 196, 317},
                                  std::nullopt,
                                  0,
                                  false}),
                         [](const testing::TestParamInfo<Case>& row) { return row.param.name; });

}  // namespace
