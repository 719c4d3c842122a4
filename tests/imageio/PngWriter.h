#pragma once
// A small PNG writer for the tests, on zlib alone (not libpng, which the
// decoder under test uses): any colour type and bit depth, plain or Adam7
// interlaced, with any of the five row filters, so that every layout a file
// may have can be written with known pixels.

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace pngtest {

using Bytes = std::vector<std::uint8_t>;

enum ColourType : std::uint8_t { Grey = 0, Rgb = 2, Palette = 3, GreyAlpha = 4, Rgba = 6 };

inline void Put32(Bytes& out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

inline void Chunk(Bytes& out, const char* type, const Bytes& data)
{
    Put32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(0, out.data() + start, static_cast<uInt>(out.size() - start));
    Put32(out, static_cast<std::uint32_t>(crc));
}

inline Bytes Deflate(const Bytes& raw)
{
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Bytes out(size);
    compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 6);
    out.resize(size);
    return out;
}

// The picture: `sample(x, y, channel)` gives each sample's value in the bit
// depth; `palette` (RGB triples) and `transparency` (tRNS bytes) as given.
struct Picture {
    int width = 1;
    int height = 1;
    ColourType colour = Grey;
    int depth = 8;
    bool interlaced = false;
    std::function<unsigned(int x, int y, int channel)> sample;
    Bytes palette;
    Bytes transparency;
    // The row filter: 0 None, 1 Sub, 2 Up, 3 Average, 4 Paeth, or
    // kEachFilter for filter y % 5 on row y of each pass.
    int filter = 0;
};

inline constexpr int kEachFilter = 5;

inline std::uint8_t PaethPredictor(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return static_cast<std::uint8_t>(a);
    return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

// One row's bytes filtered by `filter` against the row above (`previous`,
// all zero for a pass's first row), `step` bytes a pixel (at least 1).
inline Bytes FilterRow(int filter, const Bytes& row, const Bytes& previous, std::size_t step)
{
    Bytes out(row.size());
    for (std::size_t i = 0; i < row.size(); ++i) {
        const int a = i >= step ? row[i - step] : 0;
        const int b = previous[i];
        const int c = i >= step ? previous[i - step] : 0;
        int predicted = 0;
        switch (filter) {
        case 1: predicted = a; break;
        case 2: predicted = b; break;
        case 3: predicted = (a + b) / 2; break;
        case 4: predicted = PaethPredictor(a, b, c); break;
        default: break;
        }
        out[i] = static_cast<std::uint8_t>(row[i] - predicted);
    }
    return out;
}

inline int Channels(ColourType c)
{
    switch (c) {
    case Grey: return 1;
    case GreyAlpha: return 2;
    case Rgb: return 3;
    case Rgba: return 4;
    case Palette: return 1;
    }
    return 1;
}

// The filtered rows of the sub-image of columns x0, x0+dx, ... and rows
// y0, y0+dy, ...
inline void AppendRows(const Picture& p, int x0, int dx, int y0, int dy, Bytes& out)
{
    const int channels = Channels(p.colour);
    const std::size_t step = std::max<std::size_t>(1, std::size_t(channels * p.depth / 8));
    Bytes previous;
    int index = 0;
    for (int y = y0; y < p.height; y += dy, ++index) {
        if (x0 >= p.width)
            return;
        Bytes raw;
        std::uint32_t bits = 0;
        int held = 0;
        for (int x = x0; x < p.width; x += dx)
            for (int c = 0; c < channels; ++c) {
                const unsigned v = p.sample(x, y, c);
                if (p.depth == 16) {
                    raw.push_back(static_cast<std::uint8_t>(v >> 8));
                    raw.push_back(static_cast<std::uint8_t>(v));
                    continue;
                }
                bits = (bits << p.depth) | v;
                held += p.depth;
                if (held == 8) {
                    raw.push_back(static_cast<std::uint8_t>(bits));
                    bits = 0;
                    held = 0;
                }
            }
        if (held > 0)
            raw.push_back(static_cast<std::uint8_t>(bits << (8 - held)));
        if (previous.empty())
            previous.assign(raw.size(), 0);
        const int filter = p.filter == kEachFilter ? index % 5 : p.filter;
        out.push_back(static_cast<std::uint8_t>(filter));
        const Bytes filtered = FilterRow(filter, raw, previous, step);
        out.insert(out.end(), filtered.begin(), filtered.end());
        previous = raw;
    }
}

inline Bytes Encode(const Picture& p)
{
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Bytes header;
    Put32(header, static_cast<std::uint32_t>(p.width));
    Put32(header, static_cast<std::uint32_t>(p.height));
    header.insert(header.end(), {static_cast<std::uint8_t>(p.depth), p.colour, 0, 0,
                                 static_cast<std::uint8_t>(p.interlaced ? 1 : 0)});
    Chunk(out, "IHDR", header);
    if (!p.palette.empty())
        Chunk(out, "PLTE", p.palette);
    if (!p.transparency.empty())
        Chunk(out, "tRNS", p.transparency);
    Bytes raw;
    if (p.interlaced) {
        static constexpr int kPasses[7][4] = {{0, 8, 0, 8}, {4, 8, 0, 8}, {0, 4, 4, 8},
                                              {2, 4, 0, 4}, {0, 2, 2, 4}, {1, 2, 0, 2},
                                              {0, 1, 1, 2}};  // x0, dx, y0, dy
        for (const auto& pass : kPasses)
            AppendRows(p, pass[0], pass[1], pass[2], pass[3], raw);
    } else {
        AppendRows(p, 0, 1, 0, 1, raw);
    }
    Chunk(out, "IDAT", Deflate(raw));
    Chunk(out, "IEND", {});
    return out;
}

// A side x side 8-bit grey PNG of one level, its IDAT deflated a row at a
// time: a picture of any size without its pixels in memory.
inline bool WriteFlatGrey(const std::string& path, std::uint32_t side, std::uint8_t level,
                          int compression)
{
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Bytes header;
    Put32(header, side);
    Put32(header, side);
    header.insert(header.end(), {8, Grey, 0, 0, 0});
    Chunk(out, "IHDR", header);
    z_stream z{};
    if (deflateInit(&z, compression) != Z_OK)
        return false;
    Bytes row(side + 1, level), buffer(1 << 16), idat;
    row[0] = 0;  // filter type 0
    for (std::uint32_t y = 0; y <= side; ++y) {
        z.next_in = row.data();
        z.avail_in = y < side ? static_cast<uInt>(row.size()) : 0;
        int status = Z_OK;
        do {
            z.next_out = buffer.data();
            z.avail_out = static_cast<uInt>(buffer.size());
            status = deflate(&z, y < side ? Z_NO_FLUSH : Z_FINISH);
            idat.insert(idat.end(), buffer.begin(),
                        buffer.end() - static_cast<std::ptrdiff_t>(z.avail_out));
        } while (z.avail_out == 0 || (y == side && status != Z_STREAM_END));
    }
    deflateEnd(&z);
    Chunk(out, "IDAT", idat);
    Chunk(out, "IEND", {});
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    return static_cast<bool>(file);
}

}  // namespace pngtest
