#include "BmpFiles.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>

namespace tamvero::bench {
namespace {

using Bytes = std::vector<std::uint8_t>;

void Put16(Bytes& out, unsigned value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Put32(Bytes& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// File header and 40-byte header of a bottom-up picture.
Bytes Headers(int width, int height, unsigned bitCount, std::uint32_t compression,
              std::uint32_t colours, std::uint32_t imageBytes)
{
    const std::uint32_t offset = 14 + 40 + 4 * colours;
    Bytes out;
    out.push_back('B');
    out.push_back('M');
    Put32(out, offset + imageBytes);
    Put32(out, 0);
    Put32(out, offset);
    Put32(out, 40);
    Put32(out, static_cast<std::uint32_t>(width));
    Put32(out, static_cast<std::uint32_t>(height));
    Put16(out, 1);
    Put16(out, bitCount);
    Put32(out, compression);
    Put32(out, imageBytes);
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, colours);
    Put32(out, 0);
    return out;
}

// 24 bits: black in diagonal bands; among the rest some (0, 0, 1), which is
// not black.
bool Rgb24Black(int x, int y) { return (x / 4 + y / 3) % 3 == 0; }

std::array<std::uint8_t, 3> Rgb24Bgr(int x, int y)
{
    if (Rgb24Black(x, y))
        return {0, 0, 0};
    if ((x + 2 * y) % 11 == 0)
        return {1, 0, 0};
    return {static_cast<std::uint8_t>(0x40 | ((x + y) & 0x3f)), static_cast<std::uint8_t>(y * 7),
            static_cast<std::uint8_t>(x * 5)};
}

// 8-bit run-length: colour table entries 0 and 200 are black, the others are not.
constexpr int kSecondBlack = 200;

bool IndexBlack(int index) { return index == 0 || index == kSecondBlack; }

std::array<std::uint8_t, 4> PaletteBgra(int index)
{
    if (IndexBlack(index))
        return {0, 0, 0, 0};
    return {static_cast<std::uint8_t>(index * 3), static_cast<std::uint8_t>(255 - index),
            static_cast<std::uint8_t>(index), 0};
}

constexpr std::array<std::uint8_t, 5> kAbsoluteStart{0, 3, kSecondBlack, 0, 7};

// One row (y from the top) as runs: an absolute run of five pixels, then
// encoded runs of 1 to 40 pixels. Appends the codes to `codes` when given and
// returns the row's colour indices.
Bytes Rle8Row(int width, int y, Bytes* codes)
{
    Bytes row;
    row.reserve(static_cast<std::size_t>(width));
    if (width >= static_cast<int>(kAbsoluteStart.size())) {
        if (codes) {
            codes->insert(codes->end(), {0, static_cast<std::uint8_t>(kAbsoluteStart.size())});
            codes->insert(codes->end(), kAbsoluteStart.begin(), kAbsoluteStart.end());
            codes->push_back(0);  // absolute runs end on a 16-bit boundary
        }
        row.insert(row.end(), kAbsoluteStart.begin(), kAbsoluteStart.end());
    }
    for (int run = 0; static_cast<int>(row.size()) < width; ++run) {
        const int length =
            std::min(1 + (run * 7 + y * 3) % 40, width - static_cast<int>(row.size()));
        const auto index =
            static_cast<std::uint8_t>((run + y) % 4 == 0 ? 0 : 1 + (run * 13 + y) % 254);
        if (codes)
            codes->insert(codes->end(), {static_cast<std::uint8_t>(length), index});
        row.insert(row.end(), static_cast<std::size_t>(length), index);
    }
    return row;
}

void WriteRgb24(std::ofstream& out, int width, int height)
{
    const std::uint32_t stride = (static_cast<std::uint32_t>(width) * 3 + 3) & ~3u;
    const Bytes headers =
        Headers(width, height, 24, 0, 0, stride * static_cast<std::uint32_t>(height));
    out.write(reinterpret_cast<const char*>(headers.data()),
              static_cast<std::streamsize>(headers.size()));
    Bytes row(stride, 0);
    for (int fileRow = 0; fileRow < height; ++fileRow) {
        const int y = height - 1 - fileRow;
        for (int x = 0; x < width; ++x) {
            const auto bgr = Rgb24Bgr(x, y);
            std::copy(bgr.begin(), bgr.end(), row.begin() + 3 * x);
        }
        out.write(reinterpret_cast<const char*>(row.data()),
                  static_cast<std::streamsize>(row.size()));
    }
}

void WriteRle8(std::ofstream& out, int width, int height)
{
    Bytes codes;
    for (int fileRow = 0; fileRow < height; ++fileRow) {
        Rle8Row(width, height - 1 - fileRow, &codes);
        codes.insert(codes.end(), {0, static_cast<std::uint8_t>(fileRow + 1 < height ? 0 : 1)});
    }
    Bytes file = Headers(width, height, 8, 1, 256, static_cast<std::uint32_t>(codes.size()));
    for (int index = 0; index < 256; ++index) {
        const auto bgra = PaletteBgra(index);
        file.insert(file.end(), bgra.begin(), bgra.end());
    }
    file.insert(file.end(), codes.begin(), codes.end());
    out.write(reinterpret_cast<const char*>(file.data()),
              static_cast<std::streamsize>(file.size()));
}

}  // namespace

void WriteBmp(const BmpFile& file)
{
    std::ofstream out(file.path, std::ios::binary | std::ios::trunc);
    if (file.kind == BmpKind::Rgb24)
        WriteRgb24(out, file.width, file.height);
    else
        WriteRle8(out, file.width, file.height);
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + file.path.string());
}

std::vector<unsigned char> ExpectedArea(const BmpFile& file, int areaWidth, int areaHeight)
{
    std::vector<unsigned char> black(static_cast<std::size_t>(areaWidth) *
                                     static_cast<std::size_t>(areaHeight));
    for (int y = 0; y < std::min(areaHeight, file.height); ++y) {
        const Bytes row = file.kind == BmpKind::Rle8 ? Rle8Row(file.width, y, nullptr) : Bytes{};
        for (int x = 0; x < std::min(areaWidth, file.width); ++x) {
            const bool isBlack = file.kind == BmpKind::Rgb24
                                     ? Rgb24Black(x, y)
                                     : IndexBlack(row[static_cast<std::size_t>(x)]);
            black[static_cast<std::size_t>(y) * static_cast<std::size_t>(areaWidth) +
                  static_cast<std::size_t>(x)] = isBlack ? 1 : 0;
        }
    }
    return black;
}

}  // namespace tamvero::bench
