#include "Shapes.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <utility>

namespace tamvero {

namespace {

Cells SortedUnique(Cells cells)
{
    std::sort(cells.begin(), cells.end(),
              [](Cell a, Cell b) { return std::pair(a.y, a.x) < std::pair(b.y, b.x); });
    cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
    return cells;
}

int Sign(int value) { return (value > 0) - (value < 0); }

// Each row's cells from its leftmost to its rightmost: the filled form of a
// convex outline.
Cells FillRows(const Cells& outline)
{
    std::map<int, std::pair<int, int>> rows;  // y -> leftmost, rightmost x
    for (Cell cell : outline) {
        auto [row, added] = rows.try_emplace(cell.y, cell.x, cell.x);
        if (!added) {
            row->second.first = std::min(row->second.first, cell.x);
            row->second.second = std::max(row->second.second, cell.x);
        }
    }
    Cells filled;
    for (const auto& [y, span] : rows)
        for (int x = span.first; x <= span.second; ++x)
            filled.push_back({x, y});
    return filled;
}

}  // namespace

Cells LineCells(Cell from, Cell to)
{
    // The integer form that steps x, y or both, whichever keeps the error
    // smaller; it covers all eight octants without swapping the ends.
    const int dx = std::abs(to.x - from.x);
    const int dy = -std::abs(to.y - from.y);
    const int stepX = Sign(to.x - from.x);
    const int stepY = Sign(to.y - from.y);
    int error = dx + dy;
    Cells cells;
    for (Cell at = from;;) {
        cells.push_back(at);
        if (at == to)
            break;
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            at.x += stepX;
        }
        if (twice <= dx) {
            error += dx;
            at.y += stepY;
        }
    }
    return SortedUnique(std::move(cells));
}

Cells RectangleCells(Cell a, Cell b, bool filled)
{
    const int left = std::min(a.x, b.x);
    const int right = std::max(a.x, b.x);
    const int top = std::min(a.y, b.y);
    const int bottom = std::max(a.y, b.y);
    Cells cells;
    for (int y = top; y <= bottom; ++y) {
        const bool edgeRow = y == top || y == bottom;
        for (int x = left; x <= right; ++x)
            if (filled || edgeRow || x == left || x == right)
                cells.push_back({x, y});
    }
    return cells;
}

Cells EllipseCells(Cell a, Cell b, bool filled)
{
    // Alois Zingl's ellipse in a rectangle ("A Rasterizing Algorithm for
    // Drawing Curves", 2012): a midpoint ellipse whose centre may fall
    // between cells, so that boxes of even width or height are filled out
    // exactly. It draws the four quadrants at once, from the widest row
    // outwards.
    std::int64_t x0 = std::min(a.x, b.x);
    std::int64_t x1 = std::max(a.x, b.x);
    std::int64_t y0 = std::min(a.y, b.y);
    const std::int64_t width = x1 - x0;  // diameters, less one
    const std::int64_t height = std::max(a.y, b.y) - y0;
    const std::int64_t oddHeight = height & 1;
    std::int64_t dx = 4 * (1 - width) * height * height;
    std::int64_t dy = 4 * (oddHeight + 1) * width * width;
    std::int64_t error = dx + dy + oddHeight * width * width;
    y0 += (height + 1) / 2;
    std::int64_t y1 = y0 - oddHeight;
    const std::int64_t stepDy = 8 * width * width;
    const std::int64_t stepDx = 8 * height * height;

    Cells cells;
    const auto plot = [&cells](std::int64_t x, std::int64_t y) {
        cells.push_back({static_cast<int>(x), static_cast<int>(y)});
    };
    do {
        plot(x1, y0);
        plot(x0, y0);
        plot(x0, y1);
        plot(x1, y1);
        const std::int64_t twice = 2 * error;
        if (twice <= dy) {
            ++y0;
            --y1;
            error += dy += stepDy;
        }
        if (twice >= dx || 2 * error > dy) {
            ++x0;
            --x1;
            error += dx += stepDx;
        }
    } while (x0 <= x1);
    // A box one or two cells wide stops early: finish its tips.
    while (y0 - y1 <= height) {
        plot(x0 - 1, y0);
        plot(x1 + 1, y0++);
        plot(x0 - 1, y1);
        plot(x1 + 1, y1--);
    }
    return SortedUnique(filled ? FillRows(cells) : std::move(cells));
}

Cell SnapLineEnd(Cell from, Cell to)
{
    const int dx = to.x - from.x;
    const int dy = to.y - from.y;
    const int ax = std::abs(dx);
    const int ay = std::abs(dy);
    // Below 22.5 degrees from an axis the line keeps to that axis:
    // ay / ax < tan 22.5 = sqrt 2 - 1, that is (ax + ay)^2 < 2 ax^2, exact in
    // whole numbers.
    const auto nearAxis = [](std::int64_t along, std::int64_t across) {
        return (along + across) * (along + across) < 2 * along * along;
    };
    if (nearAxis(ax, ay))
        return {to.x, from.y};
    if (nearAxis(ay, ax))
        return {from.x, to.y};
    const int length = std::max(ax, ay);
    return {from.x + Sign(dx) * length, from.y + Sign(dy) * length};
}

Cell SnapSquareCorner(Cell from, Cell to)
{
    const int dx = to.x - from.x;
    const int dy = to.y - from.y;
    const int side = std::max(std::abs(dx), std::abs(dy));
    // A drag along one axis only still grows the square the other way down
    // or right.
    const int stepX = dx != 0 ? Sign(dx) : 1;
    const int stepY = dy != 0 ? Sign(dy) : 1;
    return {from.x + stepX * side, from.y + stepY * side};
}

}  // namespace tamvero
