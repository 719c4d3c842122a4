#pragma once
// The cells of the drawing tools' shapes, in document coordinates. Cells may
// lie outside a document (a drag can leave the view); painting skips them.
// Every function returns each cell once, sorted row by row.

#include <compare>
#include <vector>

namespace tamvero {

struct Cell {
    int x = 0;
    int y = 0;
    friend auto operator<=>(const Cell&, const Cell&) = default;
};

using Cells = std::vector<Cell>;

// Bresenham's line from `from` to `to`, both ends included.
Cells LineCells(Cell from, Cell to);

// The rectangle with corners `a` and `b` (in any order): its border, or
// every cell inside it too.
Cells RectangleCells(Cell a, Cell b, bool filled);

// The ellipse that touches the four sides of the rectangle with corners `a`
// and `b`; any width and height, odd or even. Filled, every cell between its
// left and right edge on each row.
Cells EllipseCells(Cell a, Cell b, bool filled);

// Where a drag's end goes when Shift is held. A line keeps to the nearest of
// the horizontal, vertical and 45-degree directions; a shape's box becomes a
// square. Either way the pointer's farther coordinate sets the length.
Cell SnapLineEnd(Cell from, Cell to);
Cell SnapSquareCorner(Cell from, Cell to);

}  // namespace tamvero
