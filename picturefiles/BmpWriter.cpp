#include "BmpWriter.h"

#include <limits>
#include <stdexcept>

namespace tamvero {

namespace {

constexpr std::size_t kFileHeaderBytes = 14;
constexpr std::size_t kInfoHeaderBytes = 40;
constexpr std::size_t kPaletteBytes = 2 * 4;
constexpr std::size_t kPixelOffset = kFileHeaderBytes + kInfoHeaderBytes + kPaletteBytes;
constexpr std::uint32_t kPixelsPerMetre = 2835;  // 72 dots per inch

void PutU16(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v)
{
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void PutU32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v)
{
    PutU16(b, at, v & 0xFFFFu);
    PutU16(b, at + 2, v >> 16);
}

}  // namespace

std::vector<std::uint8_t> EncodeBmp1(int width, int height, std::span<const std::uint8_t> black)
{
    if (width <= 0 || height <= 0)
        throw std::invalid_argument("EncodeBmp1: width and height must be positive");
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    if (black.size() / w != h || black.size() % w != 0)
        throw std::invalid_argument("EncodeBmp1: black must hold width * height entries");
    const std::size_t rowBytes = (w + 31) / 32 * 4;
    // The sizes are stored in 32 bits; a picture too big for them has no BMP.
    if (rowBytes > (std::numeric_limits<std::uint32_t>::max() - kPixelOffset) / h)
        throw std::invalid_argument("EncodeBmp1: picture too large for a BMP");
    const std::size_t pixelBytes = rowBytes * h;

    std::vector<std::uint8_t> b(kPixelOffset + pixelBytes, 0);
    b[0] = 'B';
    b[1] = 'M';
    PutU32(b, 2, static_cast<std::uint32_t>(b.size()));
    PutU32(b, 10, static_cast<std::uint32_t>(kPixelOffset));
    PutU32(b, 14, static_cast<std::uint32_t>(kInfoHeaderBytes));
    PutU32(b, 18, static_cast<std::uint32_t>(width));
    PutU32(b, 22, static_cast<std::uint32_t>(height));  // positive: bottom-up rows
    PutU16(b, 26, 1);                                   // planes
    PutU16(b, 28, 1);                                   // bits per pixel
    // 30: compression 0, none.
    PutU32(b, 34, static_cast<std::uint32_t>(pixelBytes));
    PutU32(b, 38, kPixelsPerMetre);
    PutU32(b, 42, kPixelsPerMetre);
    PutU32(b, 46, 2);  // colours used
    // 50: important colours 0, all of them.
    // Colour table (blue, green, red, reserved): black, then white.
    for (std::size_t i = 0; i < 3; ++i)
        b[kFileHeaderBytes + kInfoHeaderBytes + 4 + i] = 0xFF;

    for (std::size_t y = 0; y < h; ++y) {
        const std::size_t row = kPixelOffset + (h - 1 - y) * rowBytes;
        const std::uint8_t* source = black.data() + y * w;
        for (std::size_t x = 0; x < w; ++x)
            if (source[x] == 0)  // white is index 1
                b[row + x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
    }
    return b;
}

}  // namespace tamvero
