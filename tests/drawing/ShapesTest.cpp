/*
 * Checks the cell lists that LineCells, RectangleCells and EllipseCells return, and the drag ends
 * from SnapLineEnd and SnapSquareCorner, as plain coordinates without a document. Small shapes are
 * drawn as text rows and compared with a picture, while larger ones are tested for properties such
 * as symmetry or having no gaps. Where two Cells are compared directly, the order of the cells
 * counts as well as the set, so a change of order in a shape function can fail a test although the
 * picture stays the same.
 */
#include "Shapes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <set>
#include <string>
#include <vector>

using namespace tamvero;

namespace tamvero {
// GoogleTest finds this through argument-dependent lookup, so it stands in the library's namespace
// and not in the unnamed one below. A failed comparison then shows (3,4).
void PrintTo(const Cell& cell, std::ostream* out) { *out << "(" << cell.x << "," << cell.y << ")"; }
}  // namespace tamvero

namespace {

// The cells as rows of '#' and '.', over the box from (0, 0) to (w-1, h-1).
std::vector<std::string> Drawn(const Cells& cells, int w, int h)
{
    // Rows come first: a cell is written at [y][x]. A cell listed twice leaves the same '#', so
    // duplicates need a check of their own.
    std::vector<std::string> rows(static_cast<std::size_t>(h),
                                  std::string(static_cast<std::size_t>(w), '.'));
    for (Cell c : cells) {
        EXPECT_TRUE(c.x >= 0 && c.y >= 0 && c.x < w && c.y < h) << c.x << "," << c.y;
        // EXPECT_TRUE records a failure but carries on, so the same test is needed again to keep a
        // stray cell from indexing outside the rows.
        if (c.x >= 0 && c.y >= 0 && c.x < w && c.y < h)
            rows[static_cast<std::size_t>(c.y)][static_cast<std::size_t>(c.x)] = '#';
    }
    return rows;
}

// True for the eight surrounding cells, diagonals included, and false for a cell and itself, whose
// distance is 0.
bool Neighbours(Cell a, Cell b) { return std::max(std::abs(a.x - b.x), std::abs(a.y - b.y)) == 1; }

// ---------------------------------------------------------------------------
// Lines

struct LineCase {
    const char* name;
    Cell from;
    Cell to;
};

class LineTest : public ::testing::TestWithParam<LineCase> {};

// Lines whose ideal course never passes exactly between two cells (the run
// along the long axis is odd or the line is straight), so the rounded ideal
// line is the one right answer: every octant, both axes, both diagonals, a
// point.
INSTANTIATE_TEST_SUITE_P(
    EveryOctant, LineTest,
    ::testing::Values(
        LineCase{"EastNorthEast", {10, 10}, {15, 8}}, LineCase{"NorthNorthEast", {10, 10}, {12, 5}},
        LineCase{"NorthNorthWest", {10, 10}, {8, 5}}, LineCase{"WestNorthWest", {10, 10}, {5, 8}},
        LineCase{"WestSouthWest", {10, 10}, {5, 12}}, LineCase{"SouthSouthWest", {10, 10}, {8, 15}},
        LineCase{"SouthSouthEast", {10, 10}, {12, 15}},
        LineCase{"EastSouthEast", {10, 10}, {15, 12}}, LineCase{"LongShallow", {0, 0}, {111, 7}},
        LineCase{"East", {3, 4}, {9, 4}}, LineCase{"North", {3, 4}, {3, -2}},
        LineCase{"Diagonal", {3, 4}, {-2, -1}}, LineCase{"AntiDiagonal", {0, 5}, {5, 0}},
        LineCase{"Point", {7, 7}, {7, 7}}),
    [](const auto& param) { return std::string(param.param.name); });

// Builds the expected cells by stepping along the longer axis and rounding both coordinates. From
// (10,10) to (15,8) there are 5 steps, and y runs 10, 9.6, 9.2, 8.8, 8.4, 8, which rounds to 10,
// 10, 9, 9, 8, 8.
TEST_P(LineTest, IsTheRoundedIdealLine)
{
    const LineCase& c = GetParam();
    const int dx = c.to.x - c.from.x;
    const int dy = c.to.y - c.from.y;
    const int steps = std::max(std::abs(dx), std::abs(dy));
    std::set<Cell> expected;
    for (int i = 0; i <= steps; ++i) {
        // The Point case has no steps, and 0 / 0 would give no usable coordinate.
        const double t = steps == 0 ? 0.0 : static_cast<double>(i) / steps;
        expected.insert({static_cast<int>(std::lround(c.from.x + t * dx)),
                         static_cast<int>(std::lround(c.from.y + t * dy))});
    }
    const Cells cells = LineCells(c.from, c.to);
    EXPECT_EQ(std::set<Cell>(cells.begin(), cells.end()), expected);
    EXPECT_EQ(cells.size(), expected.size());   // each cell once
    EXPECT_EQ(LineCells(c.to, c.from), cells);  // the same both ways
}

TEST(LineCellsTest, ShallowLineStepsEveryColumnWithoutGaps)
{
    EXPECT_EQ(Drawn(LineCells({0, 0}, {5, 2}), 6, 3),
              (std::vector<std::string>{"##....", "..##..", "....##"}));
    const Cells cells = LineCells({-20, 3}, {40, -9});
    // 60 columns from -20 to 40, plus the starting one.
    ASSERT_EQ(cells.size(), 61u);
    std::vector<Cell> byColumn = cells;
    // The neighbour check relies on Cell sorting by x first. Sorted by row, the end of row -9 at x
    // 40 would be followed by the start of row -8 at x 33.
    std::sort(byColumn.begin(), byColumn.end());
    for (std::size_t i = 1; i < byColumn.size(); ++i)
        EXPECT_TRUE(Neighbours(byColumn[i - 1], byColumn[i]));
}

// ---------------------------------------------------------------------------
// Rectangles

TEST(RectangleCellsTest, BorderOrWholeWithCornersInAnyOrder)
{
    const std::vector<std::string> border{"#####", "#...#", "#...#", "#####"};
    const std::vector<std::string> whole(4, "#####");
    // Both diagonals of the same box, each in both directions. The first pair spells out its type
    // because the list's element type is deduced from it.
    for (auto [a, b] : {std::pair<Cell, Cell>{{0, 0}, {4, 3}},
                        {{4, 3}, {0, 0}},
                        {{4, 0}, {0, 3}},
                        {{0, 3}, {4, 0}}}) {
        EXPECT_EQ(Drawn(RectangleCells(a, b, false), 5, 4), border);
        EXPECT_EQ(Drawn(RectangleCells(a, b, true), 5, 4), whole);
    }
}

// When the box is one cell wide or high, opposite sides coincide, and a border drawn side by side
// would list cells twice. The exact lists also fix the order along a single row or column.
TEST(RectangleCellsTest, ThinRectanglesHaveEachCellOnce)
{
    EXPECT_EQ(RectangleCells({2, 2}, {2, 2}, false), (Cells{{2, 2}}));
    EXPECT_EQ(RectangleCells({0, 1}, {3, 1}, false), (Cells{{0, 1}, {1, 1}, {2, 1}, {3, 1}}));
    EXPECT_EQ(RectangleCells({1, 0}, {1, 2}, true), (Cells{{1, 0}, {1, 1}, {1, 2}}));
    // A 3 x 3 box has 9 cells, less the one in the middle.
    EXPECT_EQ(RectangleCells({-1, -1}, {1, 1}, false).size(), 8u);
}

// ---------------------------------------------------------------------------
// Ellipses

struct Box {
    int width;
    int height;
};

class EllipseTest : public ::testing::TestWithParam<Box> {};

INSTANTIATE_TEST_SUITE_P(OddAndEvenSizes, EllipseTest,
                         ::testing::Values(Box{1, 1}, Box{2, 2}, Box{3, 3}, Box{4, 4}, Box{5, 5},
                                           Box{1, 6}, Box{6, 1}, Box{2, 7}, Box{7, 2}, Box{8, 5},
                                           Box{5, 8}, Box{17, 9}, Box{112, 64}, Box{90, 40}),
                         [](const auto& param) {
                             // Test names may hold only letters, digits and underscores, so the
                             // sizes are joined as in 17x9.
                             return std::to_string(param.param.width) + "x" +
                                    std::to_string(param.param.height);
                         });

// Mirror-symmetric both ways, inside its box and touching all four sides;
// the outline is closed (every cell has a neighbour) and the filled form
// covers it with whole rows.
TEST_P(EllipseTest, SymmetricClosedAndTouchingItsBox)
{
    const auto [w, h] = GetParam();
    for (bool filled : {false, true}) {
        SCOPED_TRACE(filled ? "filled" : "outline");
        // Top right and bottom left corners here, top left and bottom right further down, so both
        // diagonals of the box are used.
        const Cells cells = EllipseCells({w - 1, 0}, {0, h - 1}, filled);
        const std::set<Cell> set(cells.begin(), cells.end());
        ASSERT_EQ(set.size(), cells.size());
        // The limits start outside the box on the opposite side, so an empty list fails the four
        // checks after the loop.
        int left = w, right = -1, top = h, bottom = -1;
        for (Cell c : cells) {
            EXPECT_TRUE(set.count({w - 1 - c.x, c.y})) << c.x << "," << c.y;
            EXPECT_TRUE(set.count({c.x, h - 1 - c.y})) << c.x << "," << c.y;
            left = std::min(left, c.x);
            right = std::max(right, c.x);
            top = std::min(top, c.y);
            bottom = std::max(bottom, c.y);
            // The 1 x 1 ellipse is a single cell and has no neighbour to find.
            if (cells.size() > 1) {
                EXPECT_TRUE(std::any_of(cells.begin(), cells.end(),
                                        [c](Cell o) { return Neighbours(c, o); }));
            }
        }
        EXPECT_EQ(left, 0);
        EXPECT_EQ(right, w - 1);
        EXPECT_EQ(top, 0);
        EXPECT_EQ(bottom, h - 1);
    }
    const Cells outline = EllipseCells({0, 0}, {w - 1, h - 1}, false);
    const Cells filled = EllipseCells({0, 0}, {w - 1, h - 1}, true);
    // std::includes needs both lists sorted by this comparison, so the check relies on
    // EllipseCells returning cells row by row, and from left to right within a row.
    EXPECT_TRUE(
        std::includes(filled.begin(), filled.end(), outline.begin(), outline.end(),
                      [](Cell a, Cell b) { return std::pair(a.y, a.x) < std::pair(b.y, b.x); }));
}

TEST(EllipseCellsTest, SmallCirclesAndAnOffsetBox)
{
    EXPECT_EQ(Drawn(EllipseCells({0, 0}, {4, 4}, false), 5, 5),
              (std::vector<std::string>{".###.", "#...#", "#...#", "#...#", ".###."}));
    // With an even size the centre lies between cells, so the two middle rows are equally wide.
    EXPECT_EQ(Drawn(EllipseCells({0, 0}, {3, 3}, true), 4, 4),
              (std::vector<std::string>{".##.", "####", "####", ".##."}));
    EXPECT_EQ(Drawn(EllipseCells({0, 0}, {6, 2}, false), 7, 3),
              (std::vector<std::string>{".#####.", "#.....#", ".#####."}));
    // The same shape anywhere, also off the picture.
    Cells moved = EllipseCells({-30, -8}, {-26, -4}, false);
    for (Cell& c : moved)
        c = {c.x + 30, c.y + 8};
    EXPECT_EQ(moved, EllipseCells({0, 0}, {4, 4}, false));
}

// ---------------------------------------------------------------------------
// Shift snapping

struct SnapCase {
    Cell to;
    Cell line;
    // The longer side of the drag sets both sides, and each keeps its direction: (0,6) is 10 left
    // and 4 up, giving (0,0). A side of zero counts as positive, so (10,-5) gives (25,-5).
    Cell square;
};

class SnapTest : public ::testing::TestWithParam<SnapCase> {};

// The second and third cases lie on either side of 22.5 degrees, halfway between horizontal and
// diagonal. A diagonal end takes the longer side for both axes: (18,20) is 8 by 10 and becomes
// (20,20).
INSTANTIATE_TEST_SUITE_P(
    AroundTheStart, SnapTest,
    ::testing::Values(SnapCase{{20, 12}, {20, 10}, {20, 20}},    // 11 degrees: horizontal
                      SnapCase{{20, 14}, {20, 10}, {20, 20}},    // 21.8: still horizontal
                      SnapCase{{20, 15}, {20, 20}, {20, 20}},    // 26.6: diagonal
                      SnapCase{{18, 20}, {20, 20}, {20, 20}},    // 51: diagonal
                      SnapCase{{14, 20}, {10, 20}, {20, 20}},    // 68: vertical
                      SnapCase{{0, 6}, {0, 10}, {0, 0}},         // west, a little up
                      SnapCase{{3, 3}, {3, 3}, {3, 3}},          // north-west
                      SnapCase{{10, -5}, {10, -5}, {25, -5}},    // straight up
                      SnapCase{{10, 10}, {10, 10}, {10, 10}}));  // no drag at all

TEST_P(SnapTest, LineTo45DegreesShapeToSquare)
{
    // The expected values of all the cases are worked out from this start, so moving it means
    // changing them too.
    const Cell from{10, 10};
    EXPECT_EQ(SnapLineEnd(from, GetParam().to), GetParam().line);
    EXPECT_EQ(SnapSquareCorner(from, GetParam().to), GetParam().square);
}

}  // namespace
