// PNG for the exact formats: any PNG read pixel by pixel (no scaling, no
// dithering: a picture that is not black and white goes to the decoders of
// imageio/ instead), and a 1-bit grey writer. zlib does the deflate;
// chunks, filters and interlacing are here.

#include "FormatMessages.h"
#include "OneBitFormats.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace tamvero {

namespace {

// Larger pictures are refused: a PNG's size cannot be checked against its
// length (deflate packs a blank page into almost nothing), and an opened
// picture is at most a page.
constexpr std::int64_t kMaxPngSide = 4096;

constexpr std::array<std::uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

std::uint32_t Big32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

[[noreturn]] void Fail(const std::string& name, FormatFacts facts)
{
    facts.format = "PNG";
    throw PictureError(Fault::PictureNotValid, name, FormatFaultText(facts));
}

[[noreturn]] void Damaged(const std::string& name, const std::string& what)
{
    FormatFacts f;
    f.fault = FormatFault::Damaged;
    f.text = what;
    Fail(name, f);
}

struct Header {
    std::uint32_t width = 0, height = 0;
    int depth = 0, colourType = 0, interlace = 0;
    int channels = 1;
};

// What the chunks hold that the pixels need.
struct Chunks {
    Header header;
    std::vector<std::uint8_t> palette;  // r, g, b per entry
    std::vector<std::uint8_t> paletteAlpha;
    std::optional<std::array<std::uint16_t, 3>> transparent;  // grey (in [0]) or RGB
    std::vector<std::uint8_t> compressed;                     // the IDATs' data, joined
};

// The seven passes of Adam7 (start x, start y, step x, step y); one pass of
// step 1 for a picture that is not interlaced.
struct Pass {
    std::uint32_t x0, y0, dx, dy;
};
constexpr Pass kWhole[] = {{0, 0, 1, 1}};
constexpr Pass kAdam7[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                           {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

std::uint32_t PassSide(std::uint32_t side, std::uint32_t start, std::uint32_t step)
{
    return side > start ? (side - start + step - 1) / step : 0;
}

std::uint8_t Paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return static_cast<std::uint8_t>(a);
    return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

Header ReadHeader(const std::uint8_t* data, std::uint32_t length, const std::string& name)
{
    if (length != 13)
        Damaged(name, "IHDR chunk is not 13 bytes long");
    Header h;
    h.width = Big32(data);
    h.height = Big32(data + 4);
    h.depth = data[8];
    h.colourType = data[9];
    h.interlace = data[12];
    if (h.width == 0 || h.height == 0) {
        FormatFacts f;
        f.fault = FormatFault::ZeroSize;
        f.a = h.width;
        f.b = h.height;
        Fail(name, f);
    }
    if (h.width > kMaxPngSide || h.height > kMaxPngSide) {
        FormatFacts f;
        f.fault = FormatFault::SizeTooLarge;
        f.a = h.width;
        f.b = h.height;
        f.c = kMaxPngSide;
        Fail(name, f);
    }
    const int d = h.depth;
    bool valid = false;
    switch (h.colourType) {
    case 0: valid = d == 1 || d == 2 || d == 4 || d == 8 || d == 16; break;
    case 3: valid = d == 1 || d == 2 || d == 4 || d == 8; break;
    case 2:
    case 4:
    case 6: valid = d == 8 || d == 16; break;
    default: break;
    }
    if (!valid || data[10] != 0 || data[11] != 0 || h.interlace > 1)
        Damaged(name, "IHDR chunk gives a pixel format PNG does not have");
    h.channels = h.colourType == 2 ? 3 : h.colourType == 4 ? 2 : h.colourType == 6 ? 4 : 1;
    return h;
}

// The signature, then every chunk up to IEND, each checked against its CRC.
Chunks ReadChunks(std::span<const std::uint8_t> bytes, const std::string& name)
{
    if (bytes.size() < kSignature.size() ||
        !std::equal(kSignature.begin(), kSignature.end(), bytes.begin())) {
        FormatFacts f;
        f.fault = FormatFault::WrongMagic;
        f.text = "\\x89PNG";
        Fail(name, f);
    }
    Chunks c;
    bool haveHeader = false;
    std::size_t at = kSignature.size();
    bool ended = false;
    while (!ended) {
        if (bytes.size() - at < 12) {
            if (!haveHeader) {
                FormatFacts f;
                f.fault = FormatFault::CutHeader;
                Fail(name, f);
            }
            Damaged(name, "file ends before its IEND chunk");
        }
        const std::uint32_t length = Big32(&bytes[at]);
        if (length > bytes.size() - at - 12)
            Damaged(name, "file ends inside a chunk");
        const std::uint8_t* type = &bytes[at + 4];
        const std::uint8_t* data = type + 4;
        const std::uint32_t crc = Big32(data + length);
        if (crc32(crc32(0, nullptr, 0), type, length + 4) != crc)
            Damaged(name, "chunk " + std::string(type, type + 4) + " fails its CRC");
        const std::string id(type, type + 4);
        if (!haveHeader && id != "IHDR")
            Damaged(name, "file does not begin with its IHDR chunk");
        if (id == "IHDR") {
            c.header = ReadHeader(data, length, name);
            haveHeader = true;
        } else if (id == "PLTE") {
            c.palette.assign(data, data + length);
        } else if (id == "tRNS") {
            const int colourType = c.header.colourType;
            if (colourType == 3)
                c.paletteAlpha.assign(data, data + length);
            else if (colourType == 0 && length >= 2)
                c.transparent = std::array<std::uint16_t, 3>{
                    static_cast<std::uint16_t>(data[0] << 8 | data[1]), 0, 0};
            else if (colourType == 2 && length >= 6)
                c.transparent = std::array<std::uint16_t, 3>{
                    static_cast<std::uint16_t>(data[0] << 8 | data[1]),
                    static_cast<std::uint16_t>(data[2] << 8 | data[3]),
                    static_cast<std::uint16_t>(data[4] << 8 | data[5])};
        } else if (id == "IDAT") {
            c.compressed.insert(c.compressed.end(), data, data + length);
        } else if (id == "IEND") {
            ended = true;
        }
        at += std::size_t{length} + 12;
    }
    if (c.header.colourType == 3 && c.palette.empty())
        Damaged(name, "palette picture has no PLTE chunk");
    return c;
}

std::uint32_t BitsPerPixel(const Header& h)
{
    return static_cast<std::uint32_t>(h.depth * h.channels);
}

std::span<const Pass> PassesOf(const Header& h)
{
    return h.interlace == 1 ? std::span<const Pass>(kAdam7) : std::span<const Pass>(kWhole);
}

// The filtered rows of every pass, each led by its filter byte: exactly as
// many bytes as the header says, the size known before a byte is inflated.
std::vector<std::uint8_t> Inflate(Chunks& c, const std::string& name)
{
    const std::uint32_t bitsPerPixel = BitsPerPixel(c.header);
    std::size_t expected = 0;
    for (const Pass& p : PassesOf(c.header)) {
        const std::uint64_t w = PassSide(c.header.width, p.x0, p.dx);
        const std::uint64_t rows = PassSide(c.header.height, p.y0, p.dy);
        if (w != 0 && rows != 0)
            expected += static_cast<std::size_t>(rows * (1 + (w * bitsPerPixel + 7) / 8));
    }
    std::vector<std::uint8_t> raw(expected);
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        throw std::bad_alloc();
    z.next_in = c.compressed.data();
    z.avail_in = static_cast<uInt>(c.compressed.size());
    z.next_out = raw.data();
    z.avail_out = static_cast<uInt>(raw.size());
    const int status = inflate(&z, Z_FINISH);
    const std::size_t produced = raw.size() - z.avail_out;
    inflateEnd(&z);
    // A stream with bytes to spare is read as far as the picture goes, as
    // libpng does; one that ends early or is broken is damaged.
    if (produced != raw.size() ||
        (status != Z_STREAM_END && status != Z_BUF_ERROR && status != Z_OK))
        Damaged(name, "pixel data is cut short or damaged");
    return raw;
}

// Undoes one row's filter in place, from the row above (zeros for a pass's
// first row).
void Unfilter(std::uint8_t filter, std::uint8_t* row, const std::uint8_t* previous,
              std::size_t stride, std::size_t filterStep, const std::string& name)
{
    for (std::size_t i = 0; i < stride; ++i) {
        const int a = i >= filterStep ? row[i - filterStep] : 0;
        const int b = previous[i];
        const int c = i >= filterStep ? previous[i - filterStep] : 0;
        int add = 0;
        switch (filter) {
        case 0: break;
        case 1: add = a; break;
        case 2: add = b; break;
        case 3: add = (a + b) / 2; break;
        case 4: add = Paeth(a, b, c); break;
        default: Damaged(name, "pixel data has an unknown row filter");
        }
        row[i] = static_cast<std::uint8_t>(row[i] + add);
    }
}

// Black is a colour of red, green and blue all 0, fully opaque; a
// transparent pixel is white, as in Import picture. Each pixel is black
// (0), white (1) or something else (2): grey, colour or not opaque.
class Classifier {
public:
    explicit Classifier(const Chunks& c)
        : c_(c),
          h_(c.header),
          maxSample_((1u << h_.depth) - 1)
    {
    }

    int operator()(const std::uint8_t* row, std::uint32_t x) const
    {
        switch (h_.colourType) {
        case 0: {
            const std::uint32_t g = Sample(row, x, 0);
            return c_.transparent && (*c_.transparent)[0] == g ? 2 : Tone(g, g, g);
        }
        case 3: return PaletteKind(Sample(row, x, 0));
        case 2: {
            const std::uint32_t r = Sample(row, x, 0), g = Sample(row, x, 1), b = Sample(row, x, 2);
            if (c_.transparent && (*c_.transparent)[0] == r && (*c_.transparent)[1] == g &&
                (*c_.transparent)[2] == b)
                return 2;
            return Tone(r, g, b);
        }
        case 4: {
            const std::uint32_t g = Sample(row, x, 0);
            return Sample(row, x, 1) != maxSample_ ? 2 : Tone(g, g, g);
        }
        default:
            return Sample(row, x, 3) != maxSample_
                       ? 2
                       : Tone(Sample(row, x, 0), Sample(row, x, 1), Sample(row, x, 2));
        }
    }

private:
    std::uint32_t Sample(const std::uint8_t* row, std::uint32_t x, int channel) const
    {
        const std::uint64_t index = std::uint64_t{x} * static_cast<std::uint32_t>(h_.channels) +
                                    static_cast<std::uint32_t>(channel);
        if (h_.depth == 16)
            return static_cast<std::uint32_t>(row[index * 2] << 8 | row[index * 2 + 1]);
        if (h_.depth == 8)
            return row[index];
        const std::uint64_t bit = index * static_cast<std::uint32_t>(h_.depth);
        const int shift = 8 - h_.depth - static_cast<int>(bit % 8);
        return (row[bit / 8] >> shift) & maxSample_;
    }

    int Tone(std::uint32_t r, std::uint32_t g, std::uint32_t b) const
    {
        return r == 0 && g == 0 && b == 0                              ? 0
               : r == maxSample_ && g == maxSample_ && b == maxSample_ ? 1
                                                                       : 2;
    }

    int PaletteKind(std::uint32_t i) const
    {
        const std::vector<std::uint8_t>& palette = c_.palette;
        if (std::size_t{i} * 3 + 2 >= palette.size())
            return 0;  // beyond the palette: black, as the BMP reader has it
        if (i < c_.paletteAlpha.size() && c_.paletteAlpha[i] != 255)
            return 2;
        const auto full = [](std::uint8_t v) { return v == 0 ? 0u : v == 255 ? 1u : 2u; };
        const std::uint32_t r = full(palette[i * 3]), g = full(palette[i * 3 + 1]),
                            b = full(palette[i * 3 + 2]);
        return r == 0 && g == 0 && b == 0 ? 0 : r == 1 && g == 1 && b == 1 ? 1 : 2;
    }

    const Chunks& c_;
    const Header& h_;
    const std::uint32_t maxSample_;
};

}  // namespace

// Four phases: the chunks, the inflate, each row's filter undone, each
// pixel classified as black, white or neither.
OneBitPicture DecodePng(std::span<const std::uint8_t> bytes, const std::string& name)
{
    Chunks chunks = ReadChunks(bytes, name);
    std::vector<std::uint8_t> raw = Inflate(chunks, name);
    const Header& h = chunks.header;
    const Classifier classify(chunks);

    OneBitPicture picture;
    picture.width = static_cast<int>(h.width);
    picture.height = static_cast<int>(h.height);
    picture.black.assign(std::size_t{h.width} * h.height, 0);
    const std::uint32_t bitsPerPixel = BitsPerPixel(h);
    const std::size_t filterStep = std::max<std::size_t>(1, bitsPerPixel / 8);
    std::size_t offset = 0;
    for (const Pass& p : PassesOf(h)) {
        const std::uint32_t w = PassSide(h.width, p.x0, p.dx);
        const std::uint32_t rows = PassSide(h.height, p.y0, p.dy);
        if (w == 0 || rows == 0)
            continue;
        const std::size_t stride =
            static_cast<std::size_t>((std::uint64_t{w} * bitsPerPixel + 7) / 8);
        std::vector<std::uint8_t> previous(stride, 0);
        for (std::uint32_t r = 0; r < rows; ++r) {
            std::uint8_t* row = &raw[offset + 1];
            Unfilter(raw[offset], row, previous.data(), stride, filterStep, name);
            const std::uint32_t y = p.y0 + r * p.dy;
            for (std::uint32_t i = 0; i < w; ++i) {
                const std::uint32_t x = p.x0 + i * p.dx;
                const int kind = classify(row, i);
                picture.black[std::size_t{y} * h.width + x] = kind == 0 ? 1 : 0;
                picture.blackAndWhite = picture.blackAndWhite && kind != 2;
            }
            std::memcpy(previous.data(), row, stride);
            offset += stride + 1;
        }
    }
    return picture;
}

namespace {

void PutBig32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void PutChunk(std::vector<std::uint8_t>& out, const char* type, std::span<const std::uint8_t> data)
{
    PutBig32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    PutBig32(out, static_cast<std::uint32_t>(crc32(crc32(0, nullptr, 0), &out[start],
                                                   static_cast<uInt>(out.size() - start))));
}

}  // namespace

std::vector<std::uint8_t> EncodePng1(int width, int height, std::span<const std::uint8_t> black)
{
    if (width < 1 || height < 1 || width > 65535 || height > 65535 ||
        black.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        throw std::invalid_argument("EncodePng1: bad size");
    const auto w = static_cast<std::size_t>(width);
    const std::size_t stride = (w + 7) / 8;
    // Grey 1 bit: 0 is black, 1 white. Filter 0 on every row.
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(height) * (stride + 1), 0);
    for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y)
        for (std::size_t x = 0; x < w; ++x)
            if (black[y * w + x] == 0)
                rows[y * (stride + 1) + 1 + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
    std::vector<std::uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, rows.data(), static_cast<uLong>(rows.size()), 9) !=
        Z_OK)
        throw std::bad_alloc();
    packed.resize(packedSize);

    std::vector<std::uint8_t> out(kSignature.begin(), kSignature.end());
    std::vector<std::uint8_t> header;
    PutBig32(header, static_cast<std::uint32_t>(width));
    PutBig32(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {1, 0, 0, 0, 0});  // 1 bit, grey, deflate, filter 0, no interlace
    PutChunk(out, "IHDR", header);
    PutChunk(out, "IDAT", packed);
    PutChunk(out, "IEND", {});
    return out;
}

}  // namespace tamvero
