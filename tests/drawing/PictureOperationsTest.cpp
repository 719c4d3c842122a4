#include "PictureOperations.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tamvero;

namespace {

using Rows = std::vector<std::string>;

// Paints the rows ('#' black) over the document's top-left corner.
void Draw(PhoneDocument& document, const Rows& rows)
{
    for (std::size_t y = 0; y < rows.size(); ++y)
        for (std::size_t x = 0; x < rows[y].size(); ++x)
            document.SetPixel(static_cast<int>(x), static_cast<int>(y),
                              rows[y][x] == '#' ? Colour::Black : Colour::White);
}

// The document's top-left w x h corner as rows.
Rows Corner(const PhoneDocument& document, int w, int h)
{
    Rows rows;
    for (int y = 0; y < h; ++y) {
        std::string row;
        for (int x = 0; x < w; ++x)
            row += document.IsBlack(x, y) ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

std::vector<std::uint8_t> Pixels(const PhoneDocument& d)
{
    return {d.Pixels().begin(), d.Pixels().end()};
}
std::vector<std::uint8_t> File(const PhoneDocument& d)
{
    return {d.FileImage().begin(), d.FileImage().end()};
}

// A scattered picture that no flip or shift maps onto itself.
PhoneDocument Scattered(DocumentKind kind)
{
    PhoneDocument document(kind);
    for (int y = 0; y < document.height(); ++y)
        for (int x = 0; x < document.width(); ++x)
            if ((x * 7 + y * 3 + x * y) % 5 == 0)
                document.SetPixel(x, y, Colour::Black);
    return document;
}

// ---------------------------------------------------------------------------
// Flood fill

struct FillCase {
    const char* name;
    Rows before;
    Cell start;
    Colour colour;
    Rows after;
};

class FloodFillTest : public ::testing::TestWithParam<FillCase> {};

INSTANTIATE_TEST_SUITE_P(
    Areas, FloodFillTest,
    ::testing::Values(
        // A closed ring: the inside fills, the outside stays.
        FillCase{"InsideRing",
                 {"......", ".####.", ".#..#.", ".#..#.", ".####.", "......"},
                 {2, 2},
                 Colour::Black,
                 {"......", ".####.", ".####.", ".####.", ".####.", "......"}},
        // Only 4-connected: a diagonal gap in the wall does not leak.
        FillCase{"DiagonalGapHolds",
                 {"..#...", ".#.#..", "#...#.", ".#.#..", "..#..."},
                 {2, 2},
                 Colour::Black,
                 {"..#...", ".###..", "#####.", ".###..", "..#..."}},
        // Black area made white; the white around it is a different area.
        FillCase{"BlackToWhite",
                 {"##..", "#...", "...#", "..##"},
                 {0, 0},
                 Colour::White,
                 {"....", "....", "...#", "..##"}},
        // An area running into the picture's corner stops at its edges.
        FillCase{"AtTheEdge", {".#", "#."}, {0, 0}, Colour::Black, {"##", "#."}},
        // Already that colour: nothing changes.
        FillCase{"SameColour", {".#.", "###"}, {1, 1}, Colour::Black, {".#.", "###"}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_P(FloodFillTest, FillsTheAreaUnderTheStartOnly)
{
    const FillCase& c = GetParam();
    PhoneDocument document(DocumentKind::OperatorLogo);
    // Around the drawn corner: a black frame everywhere else, which the fill
    // must not reach unless the corner's area touches it.
    for (int y = 0; y < document.height(); ++y)
        for (int x = 0; x < document.width(); ++x)
            document.SetPixel(x, y, Colour::Black);
    Draw(document, c.before);
    const int w = static_cast<int>(c.before[0].size());
    const int h = static_cast<int>(c.before.size());
    // A white border row and column beyond the corner keep the frame apart.
    for (int x = 0; x <= w; ++x)
        document.SetPixel(x, h, Colour::Black);
    for (int y = 0; y <= h; ++y)
        document.SetPixel(w, y, Colour::Black);

    FloodFill(document, c.start, c.colour);

    EXPECT_EQ(Corner(document, w, h), c.after);
    // Outside the corner nothing changed, unless the fill was white and the
    // black frame was part of its area.
    if (c.colour == Colour::Black) {
        for (int y = 0; y < document.height(); ++y)
            for (int x = 0; x < document.width(); ++x)
                if (x >= w || y >= h) {
                    EXPECT_TRUE(document.IsBlack(x, y)) << x << "," << y;
                }
    }
}

TEST(FloodFillEdgeTest, WholePictureAndOutsideStarts)
{
    PhoneDocument document(DocumentKind::Screen);
    FloodFill(document, {111, 63}, Colour::Black);  // one area: the whole picture
    EXPECT_EQ(Pixels(document), std::vector<std::uint8_t>(112 * 64, 1));

    PhoneDocument blank(DocumentKind::Menu);
    for (Cell start : {Cell{-1, 0}, Cell{0, -1}, Cell{90, 0}, Cell{0, 40}})
        FloodFill(blank, start, Colour::Black);
    EXPECT_EQ(Pixels(blank), Pixels(PhoneDocument(DocumentKind::Menu)));
}

// ---------------------------------------------------------------------------
// Whole-picture operations

TEST(PaintCellsTest, SkipsCellsOutsideTheDocument)
{
    PhoneDocument document(DocumentKind::OperatorLogo);
    const Cells cells{{-1, 0}, {0, 0}, {71, 13}, {72, 13}, {5, -3}, {5, 14}};
    PaintCells(document, cells, Colour::Black);
    EXPECT_EQ(Corner(document, 2, 1), (Rows{"#."}));
    EXPECT_TRUE(document.IsBlack(71, 13));
    int black = 0;
    for (std::uint8_t p : document.Pixels())
        black += p;
    EXPECT_EQ(black, 2);
}

class WholePictureTest : public ::testing::TestWithParam<DocumentKind> {};

INSTANTIATE_TEST_SUITE_P(AllKinds, WholePictureTest,
                         ::testing::Values(DocumentKind::PictureMessage, DocumentKind::OperatorLogo,
                                           DocumentKind::Screen, DocumentKind::Menu),
                         [](const auto& param) { return std::string(KindName(param.param)); });

// Each operation undone by itself or its opposite, leaving the file image
// (header and frame count) alone, and changing the picture on the way.
TEST_P(WholePictureTest, OperationsAndTheirInverses)
{
    PhoneDocument document = Scattered(GetParam());
    document.FileImage()[2] = 7;  // a frame count or header byte that must stay
    const auto pixels = Pixels(document);
    const auto file = File(document);
    const struct {
        const char* name;
        void (*there)(PhoneDocument&);
        void (*back)(PhoneDocument&);
    } operations[] = {
        {"invert", Invert, Invert},
        {"flip horizontally", FlipHorizontally, FlipHorizontally},
        {"flip vertically", FlipVertically, FlipVertically},
    };
    for (const auto& operation : operations) {
        SCOPED_TRACE(operation.name);
        operation.there(document);
        EXPECT_NE(Pixels(document), pixels);
        operation.back(document);
        EXPECT_EQ(Pixels(document), pixels);
        EXPECT_EQ(File(document), file);
    }
}

TEST_P(WholePictureTest, FlipsMirrorTheCorners)
{
    PhoneDocument document(GetParam());
    const int right = document.width() - 1;
    const int bottom = document.height() - 1;
    document.SetPixel(0, 0, Colour::Black);
    document.SetPixel(1, 0, Colour::Black);
    FlipHorizontally(document);
    EXPECT_TRUE(document.IsBlack(right, 0) && document.IsBlack(right - 1, 0));
    EXPECT_FALSE(document.IsBlack(0, 0));
    FlipVertically(document);
    EXPECT_TRUE(document.IsBlack(right, bottom) && document.IsBlack(right - 1, bottom));
    EXPECT_FALSE(document.IsBlack(right, 0));
}

struct ShiftCase {
    const char* name;
    int dx;
    int dy;
    Rows after;  // of the 4 x 3 corner below, shifted within the document
};

class ShiftTest : public ::testing::TestWithParam<ShiftCase> {};

INSTANTIATE_TEST_SUITE_P(FourWays, ShiftTest,
                         ::testing::Values(ShiftCase{"Up", 0, -1, {"#..#", "....", "...."}},
                                           ShiftCase{"Down", 0, 1, {"....", "##.#", "#..#"}},
                                           ShiftCase{"Left", -1, 0, {"#.#.", "..#.", "...."}},
                                           ShiftCase{"Right", 1, 0, {".##.", ".#..", "...."}}),
                         [](const auto& param) { return std::string(param.param.name); });

// The row or column shifted out is lost and white comes in: shifting back
// does not bring it back.
TEST_P(ShiftTest, LosesTheRowShiftedOut)
{
    const ShiftCase& c = GetParam();
    PhoneDocument document(DocumentKind::PictureMessage);
    Draw(document, {"##.#", "#..#", "...."});
    Shift(document, c.dx, c.dy);
    EXPECT_EQ(Corner(document, 4, 3), c.after);
    Shift(document, -c.dx, -c.dy);
    if (c.dx < 0 || c.dy < 0) {  // column 0 or row 0 went out
        EXPECT_NE(Corner(document, 4, 3), (Rows{"##.#", "#..#", "...."}));
    }
}

TEST_P(WholePictureTest, ShiftsLoseTheFarEdgeAndBringInWhite)
{
    PhoneDocument document(GetParam());
    const int w = document.width();
    const int h = document.height();
    for (int x = 0; x < w; ++x)
        document.SetPixel(x, h - 1, Colour::Black);  // bottom row
    for (int y = 0; y < h; ++y)
        document.SetPixel(w - 1, y, Colour::Black);  // right column
    Shift(document, 1, 1);
    for (int x = 0; x < w; ++x)
        EXPECT_FALSE(document.IsBlack(x, 0)) << "white comes in at the top, x " << x;
    for (int y = 0; y < h; ++y)
        EXPECT_FALSE(document.IsBlack(0, y)) << "and at the left, y " << y;
    int black = 0;
    for (std::uint8_t p : document.Pixels())
        black += p;
    EXPECT_EQ(black, 0);  // the bottom row and right column went out
}

}  // namespace
