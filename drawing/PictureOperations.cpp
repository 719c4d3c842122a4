#include "PictureOperations.h"

#include <cstdint>
#include <vector>

namespace tamvero {

namespace {

// Rebuilds the picture pixel by pixel: (x, y) takes the colour of
// source(x, y), a position that may lie outside (which is white).
template <typename Source>
void Remap(PhoneDocument& document, Source source)
{
    std::vector<std::uint8_t> black(document.Pixels().size());
    std::size_t index = 0;
    for (int y = 0; y < document.height(); ++y)
        for (int x = 0; x < document.width(); ++x) {
            const Cell from = source(x, y);
            black[index++] = document.IsBlack(from.x, from.y) ? 1 : 0;
        }
    document.AssignPixels(black);
}

}  // namespace

void PaintCells(PhoneDocument& document, std::span<const Cell> cells, Colour colour)
{
    for (Cell cell : cells)
        document.SetPixel(cell.x, cell.y, colour);
}

void FloodFill(PhoneDocument& document, Cell start, Colour colour)
{
    if (!document.Contains(start.x, start.y))
        return;
    const Colour area = document.Pixel(start.x, start.y);
    if (area == colour)
        return;
    // A pixel is painted as it is queued, so none is queued twice; the
    // queue holds at most the picture's pixels, whatever the shape.
    std::vector<Cell> pending{start};
    document.SetPixel(start.x, start.y, colour);
    while (!pending.empty()) {
        const Cell at = pending.back();
        pending.pop_back();
        for (Cell next : {Cell{at.x - 1, at.y}, Cell{at.x + 1, at.y}, Cell{at.x, at.y - 1},
                          Cell{at.x, at.y + 1}}) {
            if (document.Contains(next.x, next.y) && document.Pixel(next.x, next.y) == area) {
                document.SetPixel(next.x, next.y, colour);
                pending.push_back(next);
            }
        }
    }
}

void Invert(PhoneDocument& document)
{
    std::vector<std::uint8_t> black(document.Pixels().begin(), document.Pixels().end());
    for (std::uint8_t& pixel : black)
        pixel = pixel != 0 ? 0 : 1;
    document.AssignPixels(black);
}

void FlipHorizontally(PhoneDocument& document)
{
    const int right = document.width() - 1;
    Remap(document, [right](int x, int y) { return Cell{right - x, y}; });
}

void FlipVertically(PhoneDocument& document)
{
    const int bottom = document.height() - 1;
    Remap(document, [bottom](int x, int y) { return Cell{x, bottom - y}; });
}

void Shift(PhoneDocument& document, int dx, int dy)
{
    Remap(document, [dx, dy](int x, int y) { return Cell{x - dx, y - dy}; });
}

}  // namespace tamvero
