#pragma once
// Our own BMP reader. It reads the headers, the colour table and only the
// bytes of the rows that hold the requested top-left area, so its time and
// memory do not grow with the picture: an import needs at most 112 x 64
// pixels, and only whether each is exactly black.

#include "PictureError.h"

#include "RowSink.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace tamvero {

// The one rule of what counts as black, whatever the file's pixel format: red,
// green and blue all exactly 0 (as 8-bit values). Every other colour, however
// dark, becomes white.
constexpr bool IsBlackColour(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    return red == 0 && green == 0 && blue == 0;
}

// The top-left area of a picture: which of its pixels are black
// (IsBlackColour). Positions of the area that lie outside the picture are not
// black.
struct BmpArea {
    int pictureWidth = 0;  // the file's own size
    int pictureHeight = 0;
    int width = 0;  // the area's size, as asked for
    int height = 0;
    std::vector<std::uint8_t> black;  // width * height entries, row-major, 1 = black

    bool IsBlack(int x, int y) const
    {
        return x >= 0 && y >= 0 && x < width && y < height &&
               black[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                     static_cast<std::size_t>(x)] != 0;
    }
};

// Whether the name ends in ".bmp", in any letter case: the one extension
// ReadBmpArea reads, and the one that makes the converter write a BMP.
bool IsBmpName(const std::string& fileName);
// The name's extension without its dot, as Import's message gives it ("" for none).
std::string ExtensionOf(const std::string& fileName);

// Loads the named file's top-left areaWidth x areaHeight pixels. Checks the
// extension first, then opens the file. Throws PictureError.
BmpArea ReadBmpArea(const std::string& fileName, int areaWidth, int areaHeight);

// The whole picture, in colour, into `sink` (for Import picture: any name,
// rows handed over as they are read, `progress` told the part done). Rules
// as above; an empty file is "Stream read error". Throws PictureError.
void ReadBmpPicture(const std::string& fileName, RowSink& sink,
                    const std::function<void(double)>& progress = {});
void DecodeBmpPicture(std::span<const std::uint8_t> bytes, RowSink& sink);

// The same for a file's bytes already in memory (no extension check).
BmpArea DecodeBmpArea(std::span<const std::uint8_t> bytes, int areaWidth, int areaHeight);

}  // namespace tamvero
