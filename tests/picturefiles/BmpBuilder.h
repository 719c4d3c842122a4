#pragma once
// A tiny BMP writer for the tests: builds the files the public suite lacks,
// and gives the offsets of the fields that the tests then break on purpose.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace bmptest {

using Bytes = std::vector<std::uint8_t>;

struct Rgb {
    std::uint8_t r, g, b;
};

// Offsets in a file written below (file header, then the info header at 14).
inline constexpr std::size_t kDataOffsetField = 10;
inline constexpr std::size_t kHeaderSizeField = 14;
inline constexpr std::size_t kWidthField = 18;
inline constexpr std::size_t kHeightField = 22;
inline constexpr std::size_t kPlanesField = 26;
inline constexpr std::size_t kBitCountField = 28;
inline constexpr std::size_t kCompressionField = 30;
inline constexpr std::size_t kColoursUsedField = 46;

inline void PutU16(Bytes& b, std::size_t at, std::uint32_t v)
{
    if (b.size() < at + 2)
        b.resize(at + 2);
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

inline void PutU32(Bytes& b, std::size_t at, std::uint32_t v)
{
    PutU16(b, at, v & 0xFFFFu);
    PutU16(b, at + 2, v >> 16);
}

inline std::uint32_t GetU32(const Bytes& b, std::size_t at)
{
    return std::uint32_t{b[at]} | (std::uint32_t{b[at + 1]} << 8) |
           (std::uint32_t{b[at + 2]} << 16) | (std::uint32_t{b[at + 3]} << 24);
}

struct BmpParams {
    int width = 1;
    int height = 1;
    int bitCount = 24;
    bool topDown = false;
    // 12 (OS/2 1.x, 3-byte colour entries), 16 or 64 (OS/2 2.x), or 40, 52,
    // 56, 108, 124 (Windows).
    std::uint32_t headerSize = 40;
    std::vector<Rgb> palette;  // written for bit counts up to 8, or when given
    // Bit-field masks (red, green, blue) for 16 and 32 bits: compression 3,
    // stored after a 40-byte header or inside a longer one. Empty: none.
    std::vector<std::uint32_t> masks;
    std::uint32_t gapBeforePixels = 0;  // bytes between the colour table and the pixels
    // The pixel at (x, y), y from the top: a colour index up to 8 bits, the
    // raw 16- or 32-bit value, or 0xRRGGBB for 24 bits.
    std::function<std::uint32_t(int x, int y)> pixel = [](int, int) { return 0u; };
};

inline Bytes HeaderAndTable(const BmpParams& p, std::uint32_t compression, std::size_t pixelBytes)
{
    const bool core = p.headerSize == 12;
    const std::size_t entryBytes = core ? 3 : 4;
    const bool masksAfter = !p.masks.empty() && p.headerSize == 40;
    const std::size_t tableStart = 14 + p.headerSize + (masksAfter ? 12 : 0);
    const std::size_t dataOffset = tableStart + p.palette.size() * entryBytes + p.gapBeforePixels;

    Bytes b(dataOffset, 0);
    b[0] = 'B';
    b[1] = 'M';
    PutU32(b, 2, static_cast<std::uint32_t>(dataOffset + pixelBytes));
    PutU32(b, kDataOffsetField, static_cast<std::uint32_t>(dataOffset));
    PutU32(b, kHeaderSizeField, p.headerSize);
    const std::int32_t height = p.topDown ? -p.height : p.height;
    if (core) {
        PutU16(b, 18, static_cast<std::uint32_t>(p.width));
        PutU16(b, 20, static_cast<std::uint32_t>(height));
        PutU16(b, 22, 1);
        PutU16(b, 24, static_cast<std::uint32_t>(p.bitCount));
    } else {
        PutU32(b, kWidthField, static_cast<std::uint32_t>(p.width));
        PutU32(b, kHeightField, static_cast<std::uint32_t>(height));
        PutU16(b, kPlanesField, 1);
        PutU16(b, kBitCountField, static_cast<std::uint32_t>(p.bitCount));
        if (p.headerSize > 16) {
            PutU32(b, kCompressionField, compression);
            PutU32(b, kColoursUsedField, static_cast<std::uint32_t>(p.palette.size()));
        }
        if (!p.masks.empty())
            for (std::size_t i = 0; i < 3; ++i)
                PutU32(b, 14 + 40 + 4 * i, p.masks[i]);
    }
    for (std::size_t i = 0; i < p.palette.size(); ++i) {
        const std::size_t at = tableStart + i * entryBytes;
        b[at] = p.palette[i].b;
        b[at + 1] = p.palette[i].g;
        b[at + 2] = p.palette[i].r;
    }
    return b;
}

// An uncompressed file; with masks, compression 3.
inline Bytes WriteBmp(const BmpParams& p)
{
    const std::size_t stride =
        (static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.bitCount) + 31) / 32 * 4;
    Bytes b =
        HeaderAndTable(p, p.masks.empty() ? 0 : 3, stride * static_cast<std::size_t>(p.height));
    for (int r = 0; r < p.height; ++r) {
        const int y = p.topDown ? r : p.height - 1 - r;
        Bytes row(stride, 0);
        for (int x = 0; x < p.width; ++x) {
            const std::uint32_t v = p.pixel(x, y);
            const auto ux = static_cast<std::size_t>(x);
            switch (p.bitCount) {
            case 1:
                row[ux / 8] = static_cast<std::uint8_t>(row[ux / 8] | ((v & 1u) << (7 - ux % 8)));
                break;
            case 4:
                row[ux / 2] =
                    static_cast<std::uint8_t>(row[ux / 2] | ((v & 15u) << (ux % 2 == 0 ? 4 : 0)));
                break;
            case 8: row[ux] = static_cast<std::uint8_t>(v); break;
            case 16: PutU16(row, ux * 2, v); break;
            case 24:
                row[ux * 3] = static_cast<std::uint8_t>(v);            // blue
                row[ux * 3 + 1] = static_cast<std::uint8_t>(v >> 8);   // green
                row[ux * 3 + 2] = static_cast<std::uint8_t>(v >> 16);  // red
                break;
            case 32: PutU32(row, ux * 4, v); break;
            default: break;
            }
        }
        b.insert(b.end(), row.begin(), row.end());
    }
    return b;
}

// A run-length file (compression 1 for 8 bits, 2 for 4) with the given stream.
inline Bytes WriteRleBmp(BmpParams p, const Bytes& stream)
{
    Bytes b = HeaderAndTable(p, p.bitCount == 8 ? 1 : 2, stream.size());
    b.insert(b.end(), stream.begin(), stream.end());
    return b;
}

}  // namespace bmptest
