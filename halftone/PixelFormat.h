#pragma once
// How a decoded picture's bytes are laid out, and which way up it is meant
// to be seen. Shared by every decoder, the scaler and the editor's paste.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tamvero {

// The value is the bytes per pixel. Channels are 8 bits, sRGB-encoded; alpha
// is straight (not premultiplied) and a transparent pixel counts as white.
enum class PixelFormat : int {
    Grey = 1,       // one grey level
    GreyAlpha = 2,  // grey, alpha
    Rgb = 3,        // red, green, blue
    Rgba = 4,       // red, green, blue, alpha
};

constexpr std::size_t BytesPerPixel(PixelFormat format)
{
    return static_cast<std::size_t>(static_cast<int>(format));
}

// How the stored rows are turned to be seen upright: the eight values of the
// EXIF orientation tag, with the tag's numbers. "Stored" is the file's own
// row order; the picture is seen as the orientation says.
enum class Orientation : int {
    Normal = 1,            // as stored
    MirrorHorizontal = 2,  // left and right swapped
    Rotate180 = 3,
    MirrorVertical = 4,  // top and bottom swapped
    Transpose = 5,       // stored rows become columns, the first on the left
    Rotate90 = 6,        // turned a quarter clockwise: the first stored row on the right
    Transverse = 7,      // stored rows become columns, the first on the right, upside down
    Rotate270 = 8,       // turned a quarter counter-clockwise: the first stored row on the left
};

// The tag's number as an Orientation; anything outside 1..8 is Normal.
constexpr Orientation OrientationFromTag(int tag)
{
    return tag >= 1 && tag <= 8 ? static_cast<Orientation>(tag) : Orientation::Normal;
}

// Whether the stored rows become the seen columns (width and height swap).
constexpr bool SwapsSides(Orientation orientation) { return static_cast<int>(orientation) >= 5; }

// A decoded picture in memory, upright: rows from the top, no padding
// between them. The editor's paste has one; files are streamed instead.
struct PixelBuffer {
    int width = 0;
    int height = 0;
    PixelFormat format = PixelFormat::Grey;
    std::vector<std::uint8_t> bytes;  // width * height * bytes per pixel
};

}  // namespace tamvero
