#include "OneBitFormats.h"

#include "FileSystem.h"
#include "FormatMessages.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace tamvero {

namespace {

// A file longer than this is no picture of these formats worth opening: a
// 4096 x 4096 plain PBM is 16 MiB.
constexpr std::uint64_t kMaxFileBytes = 64u << 20;

std::size_t Index(int x, int y, int width)
{
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
           static_cast<std::size_t>(x);
}

std::size_t RowBytes(std::int64_t width) { return static_cast<std::size_t>((width + 7) / 8); }

// One decoding: the bytes, the name for the messages, the format's name.
class Reader {
public:
    Reader(std::span<const std::uint8_t> bytes, const std::string& name, const char* format)
        : bytes_(bytes),
          name_(name),
          format_(format)
    {
    }

    std::size_t size() const { return bytes_.size(); }
    std::uint8_t operator[](std::size_t i) const { return bytes_[i]; }
    std::span<const std::uint8_t> bytes() const { return bytes_; }
    const std::string& name() const { return name_; }

    [[noreturn]] void Fail(FormatFacts facts) const
    {
        facts.format = format_;
        throw PictureError(Fault::PictureNotValid, name_, FormatFaultText(facts));
    }
    [[noreturn]] void Fail(FormatFault fault, std::int64_t a = 0, std::int64_t b = 0,
                           std::int64_t c = 0, std::int64_t d = 0) const
    {
        FormatFacts f;
        f.fault = fault;
        f.a = a;
        f.b = b;
        f.c = c;
        f.d = d;
        Fail(f);
    }
    [[noreturn]] void FailText(FormatFault fault, std::string text) const
    {
        FormatFacts f;
        f.fault = fault;
        f.text = std::move(text);
        Fail(f);
    }

    // The file must begin with `magic` and hold `headerBytes`: a file cut
    // inside the signature that matches it so far is cut, not foreign.
    void ExpectHeader(std::string_view magic, std::size_t headerBytes, std::string shown = {}) const
    {
        const std::size_t n = std::min(magic.size(), bytes_.size());
        if (!std::equal(magic.begin(), magic.begin() + static_cast<std::ptrdiff_t>(n),
                        bytes_.begin())) {
            // Appended, not "\"" + ... + "\"": mingw's GCC 12 sees a false
            // overlap in that operator+ at -O3 (-Wrestrict).
            if (shown.empty()) {
                shown += '"';
                shown += magic;
                shown += '"';
            }
            FailText(FormatFault::WrongMagic, shown);
        }
        if (bytes_.size() < headerBytes)
            Fail(FormatFault::CutHeader);
    }

    void ExpectSize(std::int64_t width, std::int64_t height) const
    {
        if (width <= 0 || height <= 0)
            Fail(FormatFault::ZeroSize, width, height);
    }

    // Rows packed eight pixels a byte, leftmost in the top bit, each row
    // padded to a whole byte, from `offset`; the file must hold them all.
    void ExpectRows(std::size_t offset, std::int64_t width, std::int64_t height) const
    {
        const std::uint64_t need =
            std::uint64_t{RowBytes(width)} * static_cast<std::uint64_t>(height);
        const std::uint64_t held = bytes_.size() - std::min(offset, bytes_.size());
        if (held < need)
            Fail(FormatFault::BytesShort, width, height, static_cast<std::int64_t>(need),
                 static_cast<std::int64_t>(held));
    }

private:
    std::span<const std::uint8_t> bytes_;
    const std::string& name_;
    const char* format_;
};

OneBitPicture Blank(std::int64_t width, std::int64_t height)
{
    OneBitPicture p;
    p.width = static_cast<int>(width);
    p.height = static_cast<int>(height);
    p.black.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    return p;
}

// Rows already checked with ExpectRows. `oneIsBlack` false for WBMP.
void UnpackRows(const Reader& r, std::size_t offset, OneBitPicture& p, bool oneIsBlack)
{
    const std::size_t stride = RowBytes(p.width);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const bool one = (r[offset + static_cast<std::size_t>(y) * stride +
                                static_cast<std::size_t>(x / 8)] >>
                              (7 - x % 8)) &
                             1;
            p.black[Index(x, y, p.width)] = one == oneIsBlack ? 1 : 0;
        }
}

int Little16(const Reader& r, std::size_t at) { return r[at] | r[at + 1] << 8; }

// NOL and NGG: a fixed header, then one ASCII '0' or '1' a pixel, rows top to
// bottom. Gammu reads and writes both; anything but 0 and 1 is refused.
OneBitPicture DecodeAsciiPixels(const Reader& r, std::size_t headerBytes, std::int64_t width,
                                std::int64_t height)
{
    r.ExpectSize(width, height);
    const std::uint64_t held = r.size() - headerBytes;
    if (held < static_cast<std::uint64_t>(width * height))
        r.Fail(FormatFault::PixelsShort, width, height, static_cast<std::int64_t>(held));
    OneBitPicture p = Blank(width, height);
    for (std::size_t i = 0; i < p.black.size(); ++i) {
        const std::uint8_t c = r[headerBytes + i];
        if (c != '0' && c != '1')
            r.FailText(FormatFault::NotAPixel, std::string(1, static_cast<char>(c)));
        p.black[i] = c == '1' ? 1 : 0;
    }
    return p;
}

OneBitPicture DecodeNol(const Reader& r)
{
    // "NOL" 0 1 0, MCC, MNC, width, height (16 bits, low byte first), 1 0 1 0, 2 bytes.
    r.ExpectHeader(std::string_view("NOL", 3), 20);
    OneBitPicture p = DecodeAsciiPixels(r, 20, Little16(r, 10), Little16(r, 12));
    p.network = {Little16(r, 6), Little16(r, 8)};
    return p;
}

OneBitPicture DecodeNgg(const Reader& r)
{
    // "NGG" 0 1 0, width, height (16 bits, low byte first), 1 0 1 0, 2 bytes.
    r.ExpectHeader(std::string_view("NGG", 3), 16);
    return DecodeAsciiPixels(r, 16, Little16(r, 6), Little16(r, 8));
}

OneBitPicture DecodeNlm(const Reader& r)
{
    // "NLM " 1, type, frames - 1, width, height, 1; then each frame's rows.
    // This is the layout Gammu writes and reads.
    r.ExpectHeader("NLM ", 10);
    const int type = r[5];
    if (type > 3)
        r.FailText(FormatFault::Unsupported,
                   "has type " + std::to_string(type) + ", not one of 0 to 3");
    const int frames = r[6] + 1;
    const int width = r[7], height = r[8];
    r.ExpectSize(width, height);
    r.ExpectRows(10, width, height);
    const std::size_t frameBytes = RowBytes(width) * static_cast<std::size_t>(height);
    const auto held = static_cast<int>((r.size() - 10) / frameBytes);
    if (held < frames)
        r.Fail(FormatFault::FramesShort, frames, held);
    OneBitPicture p = Blank(width, height);
    UnpackRows(r, 10, p, true);
    p.frames = frames;
    p.nlmType = static_cast<NlmType>(type);
    return p;
}

int Big16(const Reader& r, std::size_t at) { return r[at] << 8 | r[at + 1]; }

OneBitPicture DecodeNsl(const Reader& r)
{
    // "FORM" and its length (16 bits, high byte first), then blocks of a
    // 4-letter name and a length; the picture is an "NSLD" block of 504
    // bytes: 84 x 48 in six bands of eight rows, one byte a column, the top
    // row in the lowest bit (as Gammu writes it). Other blocks are skipped.
    r.ExpectHeader("FORM", 6);
    std::size_t at = 6;
    int frames = 0;
    std::optional<std::size_t> first;
    while (at < r.size()) {
        if (r.size() - at < 6)
            r.Fail(FormatFault::CutHeader);
        const std::string id(r.bytes().begin() + static_cast<std::ptrdiff_t>(at),
                             r.bytes().begin() + static_cast<std::ptrdiff_t>(at + 4));
        const auto length = static_cast<std::size_t>(Big16(r, at + 4));
        const std::size_t held = r.size() - at - 6;
        if (id == "NSLD") {
            if (length != 504)
                r.FailText(FormatFault::Unsupported, "has an NSLD block of " +
                                                         std::to_string(length) +
                                                         " bytes, not the 504 of 84 x 48");
            if (held < length)
                r.Fail(FormatFault::BytesShort, kNslWidth, kNslHeight, 504,
                       static_cast<std::int64_t>(held));
            if (!first)
                first = at + 6;
            ++frames;
        }
        at += 6 + std::min(length, held);
    }
    if (!first)
        r.FailText(FormatFault::Damaged, "file holds no NSLD block");
    OneBitPicture p = Blank(kNslWidth, kNslHeight);
    for (int y = 0; y < kNslHeight; ++y)
        for (int x = 0; x < kNslWidth; ++x)
            p.black[Index(x, y, kNslWidth)] =
                (r[*first + static_cast<std::size_t>((y / 8) * kNslWidth + x)] >> (y % 8)) & 1;
    p.frames = frames;
    return p;
}

OneBitPicture DecodeNpm(const Reader& r)
{
    // As netpbm's pbmtonokia writes it: "NPM" 0, the text's length, 0, the
    // text, width, height, 1, 1, 0, then the rows.
    r.ExpectHeader(std::string_view("NPM", 3), 6);
    const std::size_t length = r[4];
    const std::size_t at = 6 + length;
    if (r.size() < at + 5)
        r.Fail(FormatFault::CutHeader);
    const int width = r[at], height = r[at + 1];
    r.ExpectSize(width, height);
    r.ExpectRows(at + 5, width, height);
    OneBitPicture p = Blank(width, height);
    UnpackRows(r, at + 5, p, true);
    p.text.assign(r.bytes().begin() + 6, r.bytes().begin() + static_cast<std::ptrdiff_t>(at));
    return p;
}

OneBitPicture DecodeOtb(const Reader& r)
{
    // Info field, width, height, depth, rows. With bit 4 of the info field
    // set, width and height take two bytes each (high first). Each row is
    // padded to a whole byte, as ImageMagick reads and writes it.
    if (r.size() < 1)
        r.Fail(FormatFault::CutHeader);
    const bool wide = (r[0] & 0x10) != 0;
    const std::size_t header = wide ? 6 : 4;
    if (r.size() < header)
        r.Fail(FormatFault::CutHeader);
    const int width = wide ? Big16(r, 1) : r[1];
    const int height = wide ? Big16(r, 3) : r[2];
    const int depth = r[header - 1];
    if (depth != 1)
        r.FailText(FormatFault::Unsupported,
                   "has " + std::to_string(depth) + " bits a pixel; only 1 is read");
    r.ExpectSize(width, height);
    r.ExpectRows(header, width, height);
    OneBitPicture p = Blank(width, height);
    UnpackRows(r, header, p, true);
    return p;
}

// A WBMP multi-byte integer: seven bits a byte, high groups first, the top
// bit set on every byte but the last.
std::int64_t MultiByte(const Reader& r, std::size_t& at)
{
    std::int64_t value = 0;
    for (int n = 0;; ++n) {
        if (at >= r.size())
            r.Fail(FormatFault::CutHeader);
        const std::uint8_t b = r[at++];
        value = value << 7 | (b & 0x7F);
        if ((b & 0x80) == 0)
            return value;
        if (n == 4)  // beyond 35 bits: no picture a file can hold
            r.Fail(FormatFault::SizeTooLarge, value, value, 65535);
    }
}

OneBitPicture DecodeWbmp(const Reader& r)
{
    // Type 0: type, fixed header (0), width, height, rows with 1 = white
    // (as netpbm's wbmptopbm and ImageMagick read it).
    std::size_t at = 0;
    const std::int64_t type = MultiByte(r, at);
    if (type != 0)
        r.FailText(FormatFault::Unsupported,
                   "is of type " + std::to_string(type) + "; only type 0 is read");
    if (at >= r.size())
        r.Fail(FormatFault::CutHeader);
    if ((r[at++] & 0x80) != 0)  // extension headers follow
        r.FailText(FormatFault::Unsupported, "has extension headers");
    const std::int64_t width = MultiByte(r, at);
    const std::int64_t height = MultiByte(r, at);
    r.ExpectSize(width, height);
    r.ExpectRows(at, width, height);
    OneBitPicture p = Blank(width, height);
    UnpackRows(r, at, p, false);
    return p;
}

// PBM, P1 and P4, as netpbm reads them: comments from '#' to the end of a
// line wherever white space may stand; in P1 the pixels may run together.
class PbmScanner {
public:
    explicit PbmScanner(const Reader& r)
        : r_(r)
    {
    }

    std::size_t at = 2;

    void SkipSpace()
    {
        while (at < r_.size()) {
            const std::uint8_t c = r_[at];
            if (c == '#') {
                while (at < r_.size() && r_[at] != '\n' && r_[at] != '\r')
                    ++at;
            } else if (std::isspace(c) != 0) {
                ++at;
            } else {
                return;
            }
        }
    }

    std::int64_t Number()
    {
        SkipSpace();
        if (at >= r_.size())
            r_.Fail(FormatFault::CutHeader);
        std::int64_t value = 0;
        const std::size_t start = at;
        while (at < r_.size() && std::isdigit(r_[at]) != 0) {
            if (value < (std::int64_t{1} << 40))
                value = value * 10 + (r_[at] - '0');
            ++at;
        }
        if (at == start) {
            std::string text;
            while (at < r_.size() && text.size() < 8 && std::isspace(r_[at]) == 0)
                text += static_cast<char>(r_[at++]);
            r_.FailText(FormatFault::NotANumber, text);
        }
        return value;
    }

private:
    const Reader& r_;
};

OneBitPicture DecodePbm(const Reader& r)
{
    if (r.size() >= 2 && r[0] == 'P' && r[1] != '1' && r[1] != '4')
        r.FailText(FormatFault::WrongMagic, "\"P1\" or \"P4\"");
    r.ExpectHeader("P", 2, "\"P1\" or \"P4\"");
    const bool plain = r[1] == '1';
    PbmScanner s(r);
    const std::int64_t width = s.Number();
    const std::int64_t height = s.Number();
    r.ExpectSize(width, height);
    if (!plain) {
        // One white space character ends the header; the rows follow.
        if (s.at >= r.size() || std::isspace(r[s.at]) == 0)
            r.Fail(FormatFault::CutHeader);
        r.ExpectRows(s.at + 1, width, height);
        OneBitPicture p = Blank(width, height);
        UnpackRows(r, s.at + 1, p, true);
        return p;
    }
    // Every pixel takes at least one byte of the file.
    if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > r.size())
        r.Fail(FormatFault::PixelsShort, width, height,
               static_cast<std::int64_t>(std::count_if(
                   r.bytes().begin() + static_cast<std::ptrdiff_t>(s.at), r.bytes().end(),
                   [](std::uint8_t c) { return c == '0' || c == '1'; })));
    OneBitPicture p = Blank(width, height);
    for (std::size_t i = 0; i < p.black.size(); ++i) {
        s.SkipSpace();
        if (s.at >= r.size())
            r.Fail(FormatFault::PixelsShort, width, height, static_cast<std::int64_t>(i));
        const std::uint8_t c = r[s.at++];
        if (c != '0' && c != '1')
            r.FailText(FormatFault::NotAPixel, std::string(1, static_cast<char>(c)));
        p.black[i] = c == '1' ? 1 : 0;
    }
    return p;
}

void CheckSize(int width, int height, int limit, std::span<const std::uint8_t> black)
{
    if (width < 1 || height < 1 || width > limit || height > limit ||
        black.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        throw std::invalid_argument("EncodeOneBit: the size does not fit the format");
}

void PutLittle16(std::vector<std::uint8_t>& out, int value)
{
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void PutRows(std::vector<std::uint8_t>& out, int width, int height,
             std::span<const std::uint8_t> black, bool oneIsBlack)
{
    const std::size_t stride = RowBytes(width);
    const std::size_t start = out.size();
    out.resize(start + stride * static_cast<std::size_t>(height), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((black[Index(x, y, width)] != 0) == oneIsBlack)
                out[start + static_cast<std::size_t>(y) * stride +
                    static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
}

void PutAscii(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> black)
{
    for (const std::uint8_t b : black)
        out.push_back(b != 0 ? '1' : '0');
}

void PutMultiByte(std::vector<std::uint8_t>& out, int value)
{
    std::vector<std::uint8_t> groups;
    do {
        groups.push_back(static_cast<std::uint8_t>(value & 0x7F));
        value >>= 7;
    } while (value != 0);
    for (std::size_t i = groups.size(); i-- > 0;)
        out.push_back(static_cast<std::uint8_t>(groups[i] | (i != 0 ? 0x80 : 0)));
}

void PutText(std::vector<std::uint8_t>& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
}

std::vector<std::uint8_t> EncodeNol(int width, int height, std::span<const std::uint8_t> black,
                                    const OneBitFields& fields)
{
    std::vector<std::uint8_t> out;
    // Gammu's header: its last two bytes 0 (pbmtonokia puts 0x53 there).
    CheckSize(width, height, 65535, black);
    out = {'N', 'O', 'L', 0, 1, 0};
    PutLittle16(out, fields.network.mcc);
    PutLittle16(out, fields.network.mnc);
    PutLittle16(out, width);
    PutLittle16(out, height);
    out.insert(out.end(), {1, 0, 1, 0, 0, 0});
    PutAscii(out, black);
    return out;
}

std::vector<std::uint8_t> EncodeNgg(int width, int height, std::span<const std::uint8_t> black,
                                    const OneBitFields&)
{
    std::vector<std::uint8_t> out;
    // Gammu's header, as for NOL (pbmtonokia ends it with 0x4A).
    CheckSize(width, height, 65535, black);
    out = {'N', 'G', 'G', 0, 1, 0};
    PutLittle16(out, width);
    PutLittle16(out, height);
    out.insert(out.end(), {1, 0, 1, 0, 0, 0});
    PutAscii(out, black);
    return out;
}

std::vector<std::uint8_t> EncodeNlm(int width, int height, std::span<const std::uint8_t> black,
                                    const OneBitFields& fields)
{
    std::vector<std::uint8_t> out;
    CheckSize(width, height, 255, black);
    out = {'N',
           'L',
           'M',
           ' ',
           1,
           static_cast<std::uint8_t>(fields.nlmType),
           0,
           static_cast<std::uint8_t>(width),
           static_cast<std::uint8_t>(height),
           1};
    PutRows(out, width, height, black, true);
    return out;
}

std::vector<std::uint8_t> EncodeNsl(int width, int height, std::span<const std::uint8_t> black,
                                    const OneBitFields&)
{
    CheckSize(width, height, 65535, black);
    // The whole file sized at once, the header copied in: mingw's g++ 12
    // at -O3 takes a vector grown after an initialiser list for a write out
    // of bounds (-Warray-bounds).
    static constexpr std::uint8_t kHead[] = {'F', 'O', 'R', 'M', 0x01, 0xFE,
                                             'N', 'S', 'L', 'D', 0x01, 0xF8};
    std::vector<std::uint8_t> out(sizeof kHead + 504, 0);
    std::copy(std::begin(kHead), std::end(kHead), out.begin());
    for (int y = 0; y < std::min(height, kNslHeight); ++y)
        for (int x = 0; x < std::min(width, kNslWidth); ++x)
            if (black[Index(x, y, width)] != 0)
                out[12 + static_cast<std::size_t>((y / 8) * kNslWidth + x)] |=
                    static_cast<std::uint8_t>(1 << (y % 8));
    return out;
}

std::vector<std::uint8_t> EncodeNpm(int width, int height, std::span<const std::uint8_t> black,
                                    const OneBitFields& fields)
{
    std::vector<std::uint8_t> out;
    CheckSize(width, height, 255, black);
    if (fields.text.size() > 255)
        throw std::invalid_argument("EncodeOneBit: an NPM text holds at most 255 bytes");
    out = {'N', 'P', 'M', 0, static_cast<std::uint8_t>(fields.text.size()), 0};
    PutText(out, fields.text);
    out.insert(out.end(),
               {static_cast<std::uint8_t>(width), static_cast<std::uint8_t>(height), 1, 1, 0});
    PutRows(out, width, height, black, true);
    return out;
}

std::vector<std::uint8_t> EncodeOtb(int width, int height, std::span<const std::uint8_t> black,
                                    const OneBitFields&)
{
    std::vector<std::uint8_t> out;
    CheckSize(width, height, 65535, black);
    if (width > 255 || height > 255) {
        out = {0x10,
               static_cast<std::uint8_t>(width >> 8),
               static_cast<std::uint8_t>(width & 0xFF),
               static_cast<std::uint8_t>(height >> 8),
               static_cast<std::uint8_t>(height & 0xFF),
               1};
    } else {
        out = {0, static_cast<std::uint8_t>(width), static_cast<std::uint8_t>(height), 1};
    }
    PutRows(out, width, height, black, true);
    return out;
}

std::vector<std::uint8_t> EncodeWbmp(int width, int height, std::span<const std::uint8_t> black,
                                     const OneBitFields&)
{
    std::vector<std::uint8_t> out;
    CheckSize(width, height, 65535, black);
    out = {0, 0};
    PutMultiByte(out, width);
    PutMultiByte(out, height);
    PutRows(out, width, height, black, false);
    return out;
}

std::vector<std::uint8_t> EncodePbm(int width, int height, std::span<const std::uint8_t> black,
                                    const OneBitFields&)
{
    std::vector<std::uint8_t> out;
    CheckSize(width, height, 65535, black);
    PutText(out, "P4\n" + std::to_string(width) + " " + std::to_string(height) + "\n");
    PutRows(out, width, height, black, true);
    return out;
}

std::vector<std::uint8_t> EncodePlainPbm(int width, int height, std::span<const std::uint8_t> black,
                                         const OneBitFields&)
{
    std::vector<std::uint8_t> out;
    // As netpbm writes it: each row on lines of at most 70 pixels.
    CheckSize(width, height, 65535, black);
    PutText(out, "P1\n" + std::to_string(width) + " " + std::to_string(height) + "\n");
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (x > 0 && x % 70 == 0)
                out.push_back('\n');
            out.push_back(black[Index(x, y, width)] != 0 ? '1' : '0');
        }
        out.push_back('\n');
    }
    return out;
}

std::vector<std::uint8_t> EncodePngRows(int width, int height, std::span<const std::uint8_t> black,
                                        const OneBitFields&)
{
    return EncodePng1(width, height, black);
}

OneBitPicture DecodePngFile(const Reader& r) { return DecodePng(r.bytes(), r.name()); }

bool StartsWith(std::span<const std::uint8_t> head, std::string_view magic, std::size_t at = 0)
{
    return head.size() >= at + magic.size() &&
           std::equal(magic.begin(), magic.end(), head.begin() + static_cast<std::ptrdiff_t>(at),
                      [](char m, std::uint8_t b) { return static_cast<std::uint8_t>(m) == b; });
}

bool IsNol(std::span<const std::uint8_t> h) { return StartsWith(h, std::string_view("NOL\0", 4)); }
bool IsNgg(std::span<const std::uint8_t> h) { return StartsWith(h, std::string_view("NGG\0", 4)); }
bool IsNlm(std::span<const std::uint8_t> h) { return StartsWith(h, "NLM "); }
bool IsNsl(std::span<const std::uint8_t> h)
{
    return StartsWith(h, "FORM") && StartsWith(h, "NSLD", 6);
}
bool IsNpm(std::span<const std::uint8_t> h) { return StartsWith(h, std::string_view("NPM\0", 4)); }
// Raw or plain: the one reader takes both.
bool IsPbm(std::span<const std::uint8_t> h) { return StartsWith(h, "P4") || StartsWith(h, "P1"); }
bool IsPng(std::span<const std::uint8_t> h) { return StartsWith(h, "\x89PNG\r\n\x1a\n"); }

// One row a format: adding a format is adding a row. `matches` tells the
// format by a file's first bytes (kHeadBytes of them), null where it has no
// signature (OTB and WBMP begin with sizes): those are known by their
// extension alone.
struct FormatRow {
    OneBitFormat format;
    const char* name;
    const char* extension;
    bool (*matches)(std::span<const std::uint8_t> head);
    OneBitPicture (*decode)(const Reader& r);
    std::vector<std::uint8_t> (*encode)(int width, int height, std::span<const std::uint8_t> black,
                                        const OneBitFields& fields);
};

constexpr FormatRow kFormats[] = {
    {OneBitFormat::Nol, "NOL", "nol", IsNol, DecodeNol, EncodeNol},
    {OneBitFormat::Ngg, "NGG", "ngg", IsNgg, DecodeNgg, EncodeNgg},
    {OneBitFormat::Nlm, "NLM", "nlm", IsNlm, DecodeNlm, EncodeNlm},
    {OneBitFormat::Nsl, "NSL", "nsl", IsNsl, DecodeNsl, EncodeNsl},
    {OneBitFormat::Npm, "NPM", "npm", IsNpm, DecodeNpm, EncodeNpm},
    {OneBitFormat::Otb, "OTB", "otb", nullptr, DecodeOtb, EncodeOtb},
    {OneBitFormat::Wbmp, "WBMP", "wbmp", nullptr, DecodeWbmp, EncodeWbmp},
    {OneBitFormat::Pbm, "PBM", "pbm", IsPbm, DecodePbm, EncodePbm},
    // Read as PBM; told apart by content as PBM, so no test of its own.
    {OneBitFormat::PlainPbm, "plain PBM", "pbm", nullptr, DecodePbm, EncodePlainPbm},
    {OneBitFormat::Png, "PNG", "png", IsPng, DecodePngFile, EncodePngRows},
};

const FormatRow& RowOf(OneBitFormat format)
{
    for (const FormatRow& row : kFormats)
        if (row.format == format)
            return row;
    return kFormats[0];
}

}  // namespace

const char* FormatName(OneBitFormat format) { return RowOf(format).name; }
const char* FormatExtension(OneBitFormat format) { return RowOf(format).extension; }

std::optional<OneBitFormat> FormatFromContent(std::span<const std::uint8_t> head)
{
    for (const FormatRow& row : kFormats)
        if (row.matches && row.matches(head))
            return row.format;
    return std::nullopt;
}

std::optional<OneBitFormat> FormatFromName(const std::string& fileName)
{
    const std::size_t dot = fileName.find_last_of('.');
    if (dot == std::string::npos ||
        fileName.find_first_of(platform::kFolderSeparators, dot) != std::string::npos)
        return std::nullopt;
    std::string extension = fileName.substr(dot + 1);
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const FormatRow& row : kFormats)
        if (extension == row.extension)
            return row.format;  // the first .pbm is the raw kind
    return std::nullopt;
}

std::optional<NetworkCode> ParseNetworkCode(const std::string& text)
{
    const std::size_t split = text.find_first_of("- ");
    if (split == std::string::npos)
        return std::nullopt;
    const auto number = [](const std::string& digits, int most) -> std::optional<int> {
        if (digits.empty() || digits.size() > 3 ||
            digits.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        const int value = std::stoi(digits);
        return value <= most ? std::optional<int>(value) : std::nullopt;
    };
    const auto mcc = number(text.substr(0, split), 999);
    const auto mnc = number(text.substr(split + 1), 99);
    if (!mcc || !mnc)
        return std::nullopt;
    return NetworkCode{*mcc, *mnc};
}

OneBitPicture DecodeOneBit(OneBitFormat format, std::span<const std::uint8_t> bytes,
                           const std::string& name)
{
    const Reader r(bytes, name,
                   FormatName(format == OneBitFormat::PlainPbm ? OneBitFormat::Pbm : format));
    return RowOf(format).decode(r);
}

OneBitPicture ReadOneBitPicture(const std::string& fileName)
{
    const std::optional<OneBitFormat> format = FormatFromName(fileName);
    if (!format) {
        const std::size_t dot = fileName.find_last_of('.');
        throw PictureError(Fault::UnknownExtension,
                           dot == std::string::npos ? std::string() : fileName.substr(dot + 1));
    }
    return ReadOneBitPictureAs(*format, fileName);
}

OneBitPicture ReadOneBitPictureAs(OneBitFormat format, const std::string& fileName)
{
    std::vector<std::uint8_t> bytes;
    try {
        platform::InputFile file(platform::PathFromUtf8(fileName));
        if (!file.IsRegular())
            throw PictureError(Fault::CannotOpenFile, fileName);
        if (file.Size() > kMaxFileBytes) {
            FormatFacts f;
            f.fault = FormatFault::TooLarge;
            f.format = FormatName(format);
            f.a = static_cast<std::int64_t>(kMaxFileBytes);
            throw PictureError(Fault::PictureNotValid, fileName, FormatFaultText(f));
        }
        bytes.resize(static_cast<std::size_t>(file.Size()));
        bytes.resize(file.ReadAt(0, bytes));
    } catch (const platform::SystemError& e) {
        throw PictureError(Fault::CannotOpenFile, fileName, e.number());
    }
    return DecodeOneBit(format, bytes, fileName);
}

std::vector<std::uint8_t> EncodeOneBit(OneBitFormat format, int width, int height,
                                       std::span<const std::uint8_t> black,
                                       const OneBitFields& fields)
{
    return RowOf(format).encode(width, height, black, fields);
}

}  // namespace tamvero
