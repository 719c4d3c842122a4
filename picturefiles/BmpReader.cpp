// The BMP reader. One function per phase, in file order: file header, info
// header, bit-field masks, colour table, then either the uncompressed rows of
// the area or the run-length stream. Every allocation is sized by the area
// asked for (at most a few kilobytes for the editor), never by a header field,
// and every read is checked against the file's real length.
//
// Checks, in this order: fewer than 14 bytes -> "Stream read error"; no "BM"
// -> "Bitmap image is not valid"; then the info header (its size must be known,
// it must be complete, one plane, a nonzero size, a known compression and bit
// count); then masks and colour table, which must lie inside the file; then the
// pixel data offset, which must too; then the rows the area needs.
//
// Whether a pixel is black is decided by one predicate, IsBlackColour, on its
// red, green and blue, whatever the pixel format.
//
// Where the format leaves a choice, the reader does what common readers do:
//   * A colour index beyond the colour table gives black (0, 0, 0): Firefox
//     zero-fills its 256-entry table and Chromium fills the rest with opaque
//     black, so a pixel with such an index shows black in both.
//   * Run-length pixels that the stream never sets (skipped by a delta, an
//     early end of line or end of picture) are transparent in browsers; here
//     they are not black, like a position outside the picture.
//   * A run that crosses the right edge keeps its pixels inside the row,
//     drops the rest and consumes all its bytes; decoding goes on with the
//     next code on the same row, which draws nothing until the end of line.
//     ImageMagick writes such rows for every width that is not a multiple of
//     4, and ImageMagick, Pillow and gdk-pixbuf read them so.
//   * A delta past the right edge or the last row, and data past the last
//     row, end the decoding with what was decoded kept.
//   * Run-length data that ends without an end of picture before the top row
//     is "Stream read error", like cut uncompressed rows; on the top row what
//     was decoded is kept. Pixel data that would start at or past the end of
//     the file is "Stream read error" too.
#include "BmpReader.h"

#include "FileSystem.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <memory>

namespace tamvero {

namespace {

constexpr Fault kStreamReadError = Fault::StreamReadError;
constexpr Fault kNotValid = Fault::BitmapNotValid;

[[noreturn]] void Fail(Fault fault) { throw PictureError(fault); }

std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

std::uint32_t U32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::int32_t I32(const std::uint8_t* p) { return static_cast<std::int32_t>(U32(p)); }

// ---------------------------------------------------------------------------
// Byte sources: random access by offset, so that only the bytes of the
// needed rows are ever read.

class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t Size() const = 0;
    // Copies up to `count` bytes from `offset`; returns how many there were.
    virtual std::size_t ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t count) = 0;
    // The bytes from `offset` on, as many as the source holds at hand (at
    // least one before the end); valid until the next call. Empty at the end.
    virtual std::span<const std::uint8_t> Block(std::uint64_t offset) = 0;

    // All `count` bytes from `offset`, or "Stream read error".
    void ReadExactly(std::uint64_t offset, std::uint8_t* out, std::size_t count)
    {
        if (ReadAt(offset, out, count) != count)
            Fail(kStreamReadError);
    }
};

class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::span<const std::uint8_t> bytes)
        : bytes_(bytes)
    {
    }
    std::uint64_t Size() const override { return bytes_.size(); }
    std::size_t ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t count) override
    {
        const std::span<const std::uint8_t> rest = Block(offset);
        const std::size_t n = std::min(count, rest.size());
        std::copy_n(rest.begin(), n, out);
        return n;
    }
    std::span<const std::uint8_t> Block(std::uint64_t offset) override
    {
        if (offset >= bytes_.size())
            return {};
        return bytes_.subspan(static_cast<std::size_t>(offset));
    }

private:
    std::span<const std::uint8_t> bytes_;
};

class FileSource final : public ByteSource {
public:
    // Throws "Cannot open file NAME" when the file cannot be opened or is no
    // regular file: a FIFO would block or hand over its writer's bytes, and
    // a device such as /dev/zero has no size and would pass for an empty
    // picture.
    explicit FileSource(const std::string& fileName)
    try : file_(platform::PathFromUtf8(fileName)) {
        if (!file_.IsRegular())
            throw PictureError(Fault::CannotOpenFile, fileName);
        size_ = file_.Size();
    } catch (const platform::SystemError&) {
        throw PictureError(Fault::CannotOpenFile, fileName);
    }

    std::uint64_t Size() const override { return size_; }

    // Reads go through one fixed window: a small file is read whole by the
    // first call; in a large one, a read brings at most a few kilobytes more
    // than asked, so the headers cost one call and each row one call, and
    // memory stays the window's size.
    std::size_t ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t count) override
    {
        if (offset >= size_ || count == 0)
            return 0;
        count = static_cast<std::size_t>(std::min<std::uint64_t>(count, size_ - offset));
        if (!InWindow(offset, count)) {
            if (count > window_.size())
                return ReadFully(offset, out, count);
            if (size_ <= window_.size())
                Fill(0, static_cast<std::size_t>(size_));
            else
                Fill(offset, std::max(count, kReadAhead));
        }
        const std::span<const std::uint8_t> rest = WindowFrom(offset);
        const std::size_t n = std::min(count, rest.size());
        std::copy_n(rest.begin(), n, out);
        return n;
    }

    // The run-length stream is read a whole window at a time.
    std::span<const std::uint8_t> Block(std::uint64_t offset) override
    {
        if (offset >= size_)
            return {};
        if (!InWindow(offset, 1))
            Fill(offset, window_.size());
        return WindowFrom(offset);
    }

private:
    bool InWindow(std::uint64_t offset, std::size_t count) const
    {
        return offset >= windowStart_ && offset + count <= windowStart_ + windowLength_;
    }

    // The window's bytes from `offset` to its end; none when a short read
    // (a failing disk, a file cut meanwhile) left `offset` outside it.
    std::span<const std::uint8_t> WindowFrom(std::uint64_t offset) const
    {
        if (offset < windowStart_ || offset - windowStart_ >= windowLength_)
            return {};
        const auto skip = static_cast<std::size_t>(offset - windowStart_);
        return std::span<const std::uint8_t>(window_).subspan(skip, windowLength_ - skip);
    }

    // Up to `length` bytes from `start` into the window (fewer at the end).
    void Fill(std::uint64_t start, std::size_t length)
    {
        windowStart_ = start;
        windowLength_ =
            ReadFully(start, window_.data(),
                      static_cast<std::size_t>(std::min<std::uint64_t>(length, size_ - start)));
    }

    // A failed read is a short one: the caller says "Stream read error".
    std::size_t ReadFully(std::uint64_t offset, std::uint8_t* out, std::size_t count)
    {
        try {
            return file_.ReadAt(offset, std::span(out, count));
        } catch (const platform::SystemError&) {
            return 0;
        }
    }

    static constexpr std::size_t kReadAhead = 4096;

    platform::InputFile file_;
    std::uint64_t size_ = 0;
    std::vector<std::uint8_t> window_ = std::vector<std::uint8_t>(64 * 1024);
    std::uint64_t windowStart_ = 0;
    std::size_t windowLength_ = 0;
};

// The run-length stream, read in order a block at a time.
class StreamReader {
public:
    StreamReader(ByteSource& source, std::uint64_t start)
        : source_(source),
          next_(start)
    {
    }

    // False once the data ends.
    bool Next(std::uint8_t& byte)
    {
        if (pos_ == block_.size() && !Refill())
            return false;
        byte = block_[pos_++];
        return true;
    }

    // Consumes up to `count` bytes, copied to `out` unless it is null;
    // returns how many there were.
    std::size_t Take(std::uint8_t* out, std::size_t count)
    {
        std::size_t done = 0;
        while (done < count && (pos_ < block_.size() || Refill())) {
            const std::size_t n = std::min(count - done, block_.size() - pos_);
            if (out != nullptr)
                std::copy_n(block_.begin() + static_cast<std::ptrdiff_t>(pos_), n, out + done);
            pos_ += n;
            done += n;
        }
        return done;
    }

    // Consumes the end-of-line codes ("00 00") that come next, at most
    // `limit` of them, and returns how many. Empty rows are what a tall
    // picture's stream is made of below its content; they are passed eight
    // at a time, without decoding each code.
    std::uint64_t SkipEndOfLines(std::uint64_t limit)
    {
        std::uint64_t skipped = 0;
        while (skipped < limit && (pos_ < block_.size() || Refill())) {
            const std::size_t room = block_.size() - pos_;
            const std::size_t most = static_cast<std::size_t>(
                std::min<std::uint64_t>(room, 2 * (limit - skipped)) & ~std::uint64_t{1});
            const std::size_t zeros = ZeroBytes(block_.data() + pos_, most) & ~std::size_t{1};
            pos_ += zeros;
            skipped += zeros / 2;
            // A nonzero byte, or a code split between two blocks: the caller
            // decodes it.
            if (zeros < most || most < room)
                break;
        }
        return skipped;
    }

private:
    bool Refill()
    {
        next_ += block_.size();
        block_ = source_.Block(next_);
        pos_ = 0;
        return !block_.empty();
    }

    // How many of the `count` bytes at `p` are 0 before the first that is not.
    static std::size_t ZeroBytes(const std::uint8_t* p, std::size_t count)
    {
        std::size_t n = 0;
        for (; n + 32 <= count; n += 32) {
            std::array<std::uint64_t, 4> words{};
            std::memcpy(words.data(), p + n, 32);
            if ((words[0] | words[1] | words[2] | words[3]) != 0)
                break;
        }
        while (n < count && p[n] == 0)
            ++n;
        return n;
    }

    ByteSource& source_;
    std::uint64_t next_;  // the stream offset of block_'s first byte
    std::span<const std::uint8_t> block_;
    std::size_t pos_ = 0;
};

// ---------------------------------------------------------------------------
// Header records.

constexpr std::uint64_t kFileHeaderBytes = 14;

struct FileHeader {
    std::uint32_t dataOffset = 0;  // from the start of the file
};

enum class HeaderKind {
    Core,     // 12 bytes: 16-bit sizes, 3-byte colour entries
    Os2v2,    // 16 or 64 bytes: 32-bit sizes, 4-byte colour entries, OS/2 compression codes
    Windows,  // 40, 52, 56, 108 or 124 bytes
};

enum class Compression { Rgb, Rle8, Rle4, BitFields };

struct InfoHeader {
    std::uint32_t size = 0;
    HeaderKind kind = HeaderKind::Windows;
    int width = 0;
    int height = 0;  // always positive; topDown tells the row order
    bool topDown = false;
    int bitCount = 0;
    Compression compression = Compression::Rgb;
    std::uint32_t maskBytesAfterHeader = 0;  // 40-byte header with bit fields
    std::uint32_t coloursUsed = 0;
    std::array<std::uint32_t, 3> masks{};  // red, green, blue
};

FileHeader ReadFileHeader(ByteSource& source)
{
    std::array<std::uint8_t, kFileHeaderBytes> bytes{};
    source.ReadExactly(0, bytes.data(), bytes.size());
    if (bytes[0] != 'B' || bytes[1] != 'M')
        Fail(kNotValid);
    return {U32(&bytes[10])};
}

InfoHeader ReadInfoHeader(ByteSource& source)
{
    std::array<std::uint8_t, 124> bytes{};  // the largest header we know
    source.ReadExactly(kFileHeaderBytes, bytes.data(), 4);
    InfoHeader info;
    info.size = U32(bytes.data());
    switch (info.size) {
    case 12: info.kind = HeaderKind::Core; break;
    // OS/2 2.x headers may be cut short after any field; 16 bytes (through the
    // bit count) and the full 64 are the lengths seen in practice.
    case 16:
    case 64: info.kind = HeaderKind::Os2v2; break;
    case 40:
    case 52:   // adds the RGB masks (Adobe's extension)
    case 56:   // adds the alpha mask too
    case 108:  // version 4
    case 124:  // version 5
        info.kind = HeaderKind::Windows;
        break;
    default: Fail(kNotValid);
    }
    source.ReadExactly(kFileHeaderBytes, bytes.data(), info.size);

    std::int64_t width = 0;
    std::int64_t height = 0;
    int planes = 0;
    std::uint32_t compression = 0;
    if (info.kind == HeaderKind::Core) {
        width = U16(&bytes[4]);
        height = U16(&bytes[6]);
        planes = U16(&bytes[8]);
        info.bitCount = U16(&bytes[10]);
    } else {
        width = I32(&bytes[4]);
        height = I32(&bytes[8]);
        planes = U16(&bytes[12]);
        info.bitCount = U16(&bytes[14]);
        // The 16-byte OS/2 header stops before these: its missing fields read 0.
        compression = U32(&bytes[16]);
        info.coloursUsed = U32(&bytes[32]);
    }
    if (planes != 1)
        Fail(kNotValid);

    // A negative height means rows stored top-down (Windows headers).
    info.topDown = height < 0;
    height = height < 0 ? -height : height;
    if (width <= 0 || height <= 0 || height > std::numeric_limits<int>::max())
        Fail(kNotValid);
    info.width = static_cast<int>(width);
    info.height = static_cast<int>(height);

    const int bits = info.bitCount;
    const bool os2 = info.kind == HeaderKind::Os2v2;
    switch (compression) {
    case 0:  // uncompressed
        if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
            Fail(kNotValid);
        info.compression = Compression::Rgb;
        break;
    case 1:
        if (bits != 8)
            Fail(kNotValid);
        info.compression = Compression::Rle8;
        break;
    case 2:
        if (bits != 4)
            Fail(kNotValid);
        info.compression = Compression::Rle4;
        break;
    case 3:  // bit fields; in OS/2 2.x headers this code means Huffman 1D
    case 6:  // bit fields with alpha (Windows CE)
        if (os2 || (bits != 16 && bits != 32))
            Fail(kNotValid);
        info.compression = Compression::BitFields;
        if (info.size == 40)
            info.maskBytesAfterHeader = compression == 3 ? 12 : 16;
        else
            info.masks = {U32(&bytes[40]), U32(&bytes[44]), U32(&bytes[48])};
        break;
    default:  // 4 and 5 are an embedded JPEG or PNG (in OS/2 headers 4 is RLE24)
        Fail(kNotValid);
    }
    // Run-length data is bottom-up by definition; Windows refuses a negative
    // height with it, and so do we.
    if (info.topDown &&
        (info.compression == Compression::Rle8 || info.compression == Compression::Rle4))
        Fail(kNotValid);
    return info;
}

// ---------------------------------------------------------------------------
// Pixel colours.

// One colour channel of a 16- or 32-bit pixel.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    int bits = 0;

    Channel() = default;
    explicit Channel(std::uint32_t m)
        : mask(m)
    {
        if (mask != 0) {
            shift = std::countr_zero(mask);
            bits = static_cast<int>(std::bit_width(mask >> shift));
        }
    }

    // The channel's 8-bit value. Fields narrower than 8 bits are scaled up
    // to the full range, so any nonzero value stays nonzero; wider fields
    // keep their top 8 bits (as Firefox does), so a value below 1/256 of full
    // reads 0. A channel without a mask is 0.
    std::uint8_t Value(std::uint32_t pixel) const
    {
        const std::uint32_t value = (pixel & mask) >> shift;
        if (bits > 8)
            return static_cast<std::uint8_t>(value >> (bits - 8));
        if (bits == 0)
            return 0;
        return static_cast<std::uint8_t>(value * 255u / ((1u << bits) - 1u));
    }
};

// The colour an index beyond the colour table gets: Firefox zero-fills its
// 256-entry table and Chromium fills the rest with opaque black.
constexpr std::array<std::uint8_t, 3> kMissingEntry{0, 0, 0};  // red, green, blue

struct BmpPixelLayout {
    int bitCount = 0;
    std::array<Channel, 3> channels{};
    // For 1, 4 and 8 bits: whether each index's colour is black, for the
    // indices beyond the table too.
    std::array<bool, 256> indexBlack{};
    // The same indices' colours, red, green, blue (for the picture path).
    std::array<std::array<std::uint8_t, 3>, 256> colours{};

    bool IndexIsBlack(unsigned index) const { return indexBlack[index & 0xFFu]; }
    const std::uint8_t* IndexColour(unsigned index) const { return colours[index & 0xFFu].data(); }

    // A 16- or 32-bit pixel through its channel masks.
    bool BitsAreBlack(std::uint32_t pixel) const
    {
        return IsBlackColour(channels[0].Value(pixel), channels[1].Value(pixel),
                             channels[2].Value(pixel));
    }
};

// Masks from the header or just after a 40-byte one, or the defaults:
// 5-5-5 for 16 bits, 8-8-8 for 32. Returns the offset after them.
std::uint64_t ReadMasks(ByteSource& source, const InfoHeader& info, BmpPixelLayout& format)
{
    std::uint64_t pos = kFileHeaderBytes + info.size;
    std::array<std::uint32_t, 3> masks = info.masks;
    if (info.maskBytesAfterHeader != 0) {
        std::array<std::uint8_t, 16> bytes{};
        source.ReadExactly(pos, bytes.data(), info.maskBytesAfterHeader);
        masks = {U32(&bytes[0]), U32(&bytes[4]), U32(&bytes[8])};
        pos += info.maskBytesAfterHeader;
    }
    // Version 4 and 5 headers carry masks even without bit fields; they count
    // only with them.
    if (info.compression != Compression::BitFields) {
        if (info.bitCount == 16)
            masks = {0x7C00, 0x03E0, 0x001F};
        else
            masks = {0xFF0000, 0x00FF00, 0x0000FF};
    }
    format.bitCount = info.bitCount;
    for (std::size_t i = 0; i < 3; ++i)
        format.channels[i] = Channel(masks[i]);
    return pos;
}

// Reads the colour table that starts at `tableStart` and returns where the
// pixel data starts. The table may be shorter than the bit count allows; it
// never extends past the pixel data offset (OS/2 files in the wild rely on
// that to carry fewer than 256 entries).
std::uint64_t ReadColourTable(ByteSource& source, const InfoHeader& info, const FileHeader& file,
                              std::uint64_t tableStart, BmpPixelLayout& format)
{
    const std::uint64_t entryBytes = info.kind == HeaderKind::Core ? 3 : 4;
    std::uint64_t entries = info.coloursUsed;
    if (entries == 0 && info.bitCount <= 8)
        entries = std::uint64_t{1} << info.bitCount;
    std::uint64_t dataOffset = file.dataOffset;
    if (dataOffset >= tableStart)
        entries = std::min(entries, (dataOffset - tableStart) / entryBytes);
    else  // an offset inside the headers: the data follows the table
        dataOffset = tableStart + entries * entryBytes;
    if (tableStart + entries * entryBytes > source.Size())
        Fail(kStreamReadError);

    if (info.bitCount <= 8) {
        const std::size_t kept = static_cast<std::size_t>(
            std::min<std::uint64_t>(entries, std::uint64_t{1} << info.bitCount));
        std::array<std::uint8_t, 256 * 4> bytes{};
        source.ReadExactly(tableStart, bytes.data(), kept * entryBytes);
        format.indexBlack.fill(IsBlackColour(kMissingEntry[0], kMissingEntry[1], kMissingEntry[2]));
        format.colours.fill(kMissingEntry);
        for (std::size_t i = 0; i < kept; ++i) {
            const std::uint8_t* entry = &bytes[i * entryBytes];  // blue, green, red
            format.indexBlack[i] = IsBlackColour(entry[2], entry[1], entry[0]);
            format.colours[i] = {entry[2], entry[1], entry[0]};
        }
    }
    return dataOffset;
}

// ---------------------------------------------------------------------------
// Pixel data.

struct Target {
    BmpArea& area;
    int columns;  // of the area that lie inside the picture
    int rows;

    void Set(int x, int y, bool black)
    {
        area.black[static_cast<std::size_t>(y) * static_cast<std::size_t>(area.width) +
                   static_cast<std::size_t>(x)] = black ? 1 : 0;
    }
    void SetIndex(int x, int y, unsigned index, const BmpPixelLayout& format)
    {
        Set(x, y, format.IndexIsBlack(index));
    }
};

// Uncompressed rows: reads only the bytes that hold the area's pixels of each
// of the area's rows.
void ReadRows(ByteSource& source, const InfoHeader& info, const BmpPixelLayout& format,
              std::uint64_t dataOffset, Target& target)
{
    const auto bits = static_cast<std::uint64_t>(info.bitCount);
    const std::uint64_t stride = (static_cast<std::uint64_t>(info.width) * bits + 31) / 32 * 4;
    const std::uint64_t needed = (static_cast<std::uint64_t>(target.columns) * bits + 7) / 8;
    const std::uint64_t available = source.Size() > dataOffset ? source.Size() - dataOffset : 0;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(needed));

    for (int y = 0; y < target.rows; ++y) {
        const auto fileRow = static_cast<std::uint64_t>(info.topDown ? y : info.height - 1 - y);
        // fileRow * stride + needed <= available, without overflow.
        if (needed > available || fileRow > (available - needed) / stride)
            Fail(kStreamReadError);
        source.ReadExactly(dataOffset + fileRow * stride, row.data(), row.size());

        for (int x = 0; x < target.columns; ++x) {
            const auto ux = static_cast<std::size_t>(x);
            bool black = false;
            switch (info.bitCount) {
            case 1: black = format.IndexIsBlack((row[ux / 8] >> (7 - ux % 8)) & 1u); break;
            case 4:
                black = format.IndexIsBlack((row[ux / 2] >> (ux % 2 == 0 ? 4 : 0)) & 0xFu);
                break;
            case 8: black = format.IndexIsBlack(row[ux]); break;
            case 16: black = format.BitsAreBlack(U16(&row[ux * 2])); break;
            case 24:  // blue, green, red
                black = IsBlackColour(row[ux * 3 + 2], row[ux * 3 + 1], row[ux * 3]);
                break;
            case 32: black = format.BitsAreBlack(U32(&row[ux * 4])); break;
            default: break;
            }
            target.Set(x, y, black);
        }
    }
}

// The colour index of the i-th pixel that `byte` holds: RLE8 repeats the
// byte, RLE4 alternates its high and low nibble.
unsigned NibbleOrByte(std::uint8_t byte, bool rle4, std::int64_t i)
{
    if (!rle4)
        return byte;
    return i % 2 == 0 ? unsigned{byte} >> 4 : unsigned{byte} & 0xFu;
}

// Run-length data, 8 or 4 bits per pixel. The stream runs from the bottom row
// up, so the area's rows come last: the whole stream is scanned, and only the
// area's rows are decoded pixel by pixel. Each code consumes at least one
// byte, so the work is bounded by the file's length.
template <typename Target>
class RleDecoder {
public:
    RleDecoder(ByteSource& source, const InfoHeader& info, const BmpPixelLayout& format,
               std::uint64_t dataOffset, Target& target)
        : in_(source, dataOffset),
          format_(format),
          target_(target),
          rle4_(info.compression == Compression::Rle4),
          width_(info.width),
          height_(info.height)
    {
    }

    void Run()
    {
        bool more = true;
        while (more) {
            std::uint8_t first = 0;
            std::uint8_t second = 0;
            if (!in_.Next(first) || !in_.Next(second))
                return DataEnded();
            if (first != 0) {
                more = EncodedRun(first, second);
                continue;
            }
            switch (second) {
            case 0: more = EndOfLine(); break;
            case 1: more = false; break;  // end of picture
            case 2: more = Delta(); break;
            default: more = AbsoluteRun(second); break;
            }
        }
    }

private:
    // `count` pixels of `value` (RLE4: its two nibbles in turn).
    bool EncodedRun(unsigned count, std::uint8_t value)
    {
        Put(count, [&](std::int64_t i) { return NibbleOrByte(value, rle4_, i); });
        return true;
    }

    // `count` literal pixels, their bytes padded to an even number.
    bool AbsoluteRun(unsigned count)
    {
        const std::size_t bytes = rle4_ ? (count + 1) / 2 : count;
        const std::size_t padded = bytes + bytes % 2;
        std::array<std::uint8_t, 256> literal{};
        const std::size_t got = in_.Take(RowInArea() ? literal.data() : nullptr, padded);
        const std::int64_t present = static_cast<std::int64_t>(rle4_ ? got * 2 : got);
        Put(static_cast<unsigned>(std::min<std::int64_t>(count, present)), [&](std::int64_t i) {
            return NibbleOrByte(literal[static_cast<std::size_t>(rle4_ ? i / 2 : i)], rle4_, i);
        });
        if (got < padded) {
            DataEnded();
            return false;
        }
        return true;
    }

    bool EndOfLine()
    {
        x_ = 0;
        ++row_;
        if (row_ < height_)
            row_ += static_cast<std::int64_t>(
                in_.SkipEndOfLines(static_cast<std::uint64_t>(height_ - row_)));
        return row_ < height_;  // data past the last row is not read
    }

    // Moves right and up; past the right edge or the last row it ends the
    // decoding.
    bool Delta()
    {
        std::uint8_t right = 0;
        std::uint8_t up = 0;
        if (!in_.Next(right) || !in_.Next(up)) {
            DataEnded();
            return false;
        }
        x_ += right;
        row_ += up;
        return x_ <= width_ && row_ < height_;
    }

    // The stream stopped without an end of picture. Rows of the area that it
    // never reached would come out white, so it fails like uncompressed rows
    // that are cut short; once on the top row, what was decoded is kept.
    void DataEnded() const
    {
        if (target_.rows > 0 && row_ < height_ - 1)
            Fail(kStreamReadError);
    }

    bool RowInArea() const { return height_ - 1 - row_ < target_.rows; }

    // The next `count` pixels of the row. A run that crosses the right edge
    // keeps the part inside the row and drops the rest, and the position
    // stays at the edge: writers that encode a row's padding pixels, as
    // ImageMagick does for widths that are not a multiple of 4, end every
    // row that way.
    template <typename IndexAt>
    void Put(unsigned count, IndexAt indexAt)
    {
        const std::int64_t end = std::min<std::int64_t>(x_ + count, width_);
        if (RowInArea()) {
            const auto y = static_cast<int>(height_ - 1 - row_);
            for (std::int64_t px = x_; px < std::min<std::int64_t>(end, target_.columns); ++px)
                target_.SetIndex(static_cast<int>(px), y, indexAt(px - x_), format_);
        }
        x_ = end;
    }

    StreamReader in_;
    const BmpPixelLayout& format_;
    Target& target_;
    const bool rle4_;
    const std::int64_t width_;
    const std::int64_t height_;
    std::int64_t x_ = 0;
    std::int64_t row_ = 0;  // counted from the bottom
};
// ---------------------------------------------------------------------------
// The whole picture in colour, for Import picture: each row to the sink as
// it is read, red, green, blue.

using Progress = std::function<void(double)>;

void PutColour(std::uint8_t* out, const std::uint8_t* rgb) { std::copy_n(rgb, 3, out); }

void PutBits(std::uint8_t* out, const BmpPixelLayout& format, std::uint32_t pixel)
{
    for (std::size_t c = 0; c < 3; ++c)
        out[c] = format.channels[c].Value(pixel);
}

// Rows wider than this go to the sink in pieces, so that what the reader
// holds never depends on the declared width.
constexpr int kPiece = 4096;

// A white piece of a row.
const std::uint8_t* WhitePixels()
{
    static const std::array<std::uint8_t, kPiece* 3> white = [] {
        std::array<std::uint8_t, kPiece * 3> w{};
        w.fill(255);
        return w;
    }();
    return white.data();
}

// Run-length rows, in the stream's order from the bottom; pixels the stream
// never sets are white, as in the black-and-white import. The pixels of a
// row come left to right: each run goes to the sink in pieces, the gaps
// between them white.
class SinkRows {
public:
    SinkRows(RowSink& sink, int width, int height, const Progress& progress)
        : columns(width),
          rows(height),
          sink_(sink),
          progress_(progress),
          span_(sink.WantedSpan(height)),
          current_(height - 1)
    {
        Start();
    }

    void SetIndex(int x, int y, unsigned index, const BmpPixelLayout& format)
    {
        MoveTo(y);
        if (!wanted_)
            return;
        if (x != pieceStart_ + pieceCount_ || pieceCount_ == kPiece) {
            Flush();
            White(x);
            pieceStart_ = x;
        }
        PutColour(piece_.data() + static_cast<std::size_t>(pieceCount_) * 3,
                  format.IndexColour(index));
        ++pieceCount_;
    }

    // Hands over the rows not yet handed over.
    void Finish() { MoveTo(-1); }

    const int columns;
    const int rows;

private:
    // Finishes the rows from the current one up to y, white where the
    // stream skipped them; rows no pixel of which is wanted are passed over
    // without a call, so that a tall picture's empty rows cost nothing.
    void MoveTo(int y)
    {
        if (current_ <= y)
            return;
        if (wanted_) {
            Flush();
            White(columns);
        }
        const auto [begin, end] = span_;
        const int top = std::max(y + 1, begin);  // the rows between, [top, bottom)
        const int bottom = std::min(current_, end);
        if (top < bottom && columns <= kPiece) {
            sink_.SameRows(top, bottom, WhitePixels());
        } else {
            for (int r = bottom - 1; r >= top; --r) {
                current_ = r;
                Start();
                if (wanted_)
                    White(columns);
            }
        }
        current_ = y;
        Start();
        if (progress_)
            progress_(static_cast<double>(rows - 1 - current_) / rows);
    }

    void Start()
    {
        done_ = 0;
        pieceStart_ = 0;
        pieceCount_ = 0;
        wanted_ = current_ >= 0 && sink_.WantsRow(current_);
    }

    void Flush()
    {
        if (pieceCount_ == 0)
            return;
        sink_.Pixels(current_, pieceStart_, 1, pieceCount_, piece_.data());
        done_ = pieceStart_ + pieceCount_;
        pieceCount_ = 0;
    }

    // White up to column x.
    void White(int x)
    {
        if (done_ == 0 && x == columns && columns <= kPiece) {
            sink_.Row(current_, WhitePixels());
            done_ = x;
            return;
        }
        if (done_ < x)
            sink_.Repeat(current_, done_, x - done_, WhitePixels(), kPiece);
        done_ = std::max(done_, x);
    }

    RowSink& sink_;
    const Progress& progress_;
    std::array<std::uint8_t, kPiece * 3> piece_{};
    const std::pair<int, int> span_;  // the wanted rows
    int current_;
    bool wanted_ = false;
    int done_ = 0;  // columns of the current row handed over
    int pieceStart_ = 0;
    int pieceCount_ = 0;
};

void ReadPictureRows(ByteSource& source, const InfoHeader& info, const BmpPixelLayout& format,
                     std::uint64_t dataOffset, RowSink& sink, const Progress& progress)
{
    const auto bits = static_cast<std::uint64_t>(info.bitCount);
    const std::uint64_t stride = (static_cast<std::uint64_t>(info.width) * bits + 31) / 32 * 4;
    const std::uint64_t needed = (static_cast<std::uint64_t>(info.width) * bits + 7) / 8;
    const std::uint64_t available = source.Size() > dataOffset ? source.Size() - dataOffset : 0;
    // A piece of kPiece pixels starts on a byte at every bit count.
    std::array<std::uint8_t, kPiece * 4> bytes{};
    std::array<std::uint8_t, kPiece * 3> rgb{};

    const auto [begin, end] = sink.WantedSpan(info.height);
    // The file rows of [begin, end), in file order.
    const int first = info.topDown ? begin : info.height - end;
    const int last = info.topDown ? end : info.height - begin;
    for (int i = first; i < last; ++i) {
        const int y = info.topDown ? i : info.height - 1 - i;
        if (!sink.WantsRow(y))
            continue;
        const auto fileRow = static_cast<std::uint64_t>(i);
        if (needed > available || fileRow > (available - needed) / stride)
            Fail(kStreamReadError);
        for (int x0 = 0; x0 < info.width; x0 += kPiece) {
            const int count = std::min(kPiece, info.width - x0);
            const std::uint64_t from = static_cast<std::uint64_t>(x0) * bits / 8;
            const std::uint64_t length = (static_cast<std::uint64_t>(count) * bits + 7) / 8;
            source.ReadExactly(dataOffset + fileRow * stride + from, bytes.data(), length);
            for (std::size_t x = 0; x < static_cast<std::size_t>(count); ++x) {
                std::uint8_t* out = rgb.data() + x * 3;
                switch (info.bitCount) {
                case 1:
                    PutColour(out, format.IndexColour((bytes[x / 8] >> (7 - x % 8)) & 1u));
                    break;
                case 4:
                    PutColour(out,
                              format.IndexColour((bytes[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0xFu));
                    break;
                case 8: PutColour(out, format.IndexColour(bytes[x])); break;
                case 16: PutBits(out, format, U16(&bytes[x * 2])); break;
                case 24:  // blue, green, red
                    out[0] = bytes[x * 3 + 2];
                    out[1] = bytes[x * 3 + 1];
                    out[2] = bytes[x * 3];
                    break;
                case 32: PutBits(out, format, U32(&bytes[x * 4])); break;
                default: break;
                }
            }
            if (count == info.width)
                sink.Row(y, rgb.data());
            else
                sink.Pixels(y, x0, 1, count, rgb.data());
        }
        if (progress)
            progress(static_cast<double>(i + 1 - first) / (last - first));
    }
}

// Everything before the pixels: the headers, the masks and the colour table.
struct Headers {
    InfoHeader info;
    BmpPixelLayout format;
    std::uint64_t dataOffset = 0;
};

Headers ReadHeaders(ByteSource& source)
{
    Headers h;
    const FileHeader file = ReadFileHeader(source);
    h.info = ReadInfoHeader(source);
    const std::uint64_t tableStart = ReadMasks(source, h.info, h.format);
    h.dataOffset = ReadColourTable(source, h.info, file, tableStart, h.format);
    // Pixel data must start inside the file, whatever the compression and
    // whatever the area needs.
    if (h.dataOffset >= source.Size())
        Fail(kStreamReadError);
    return h;
}

void DecodePicture(ByteSource& source, RowSink& sink, const Progress& progress)
{
    if (source.Size() == 0)
        Fail(kStreamReadError);
    const auto [info, format, dataOffset] = ReadHeaders(source);
    sink.Begin({info.width, info.height, PixelFormat::Rgb, Orientation::Normal}, 1);
    if (info.compression == Compression::Rle8 || info.compression == Compression::Rle4) {
        SinkRows rows(sink, info.width, info.height, progress);
        RleDecoder<SinkRows>(source, info, format, dataOffset, rows).Run();
        rows.Finish();
    } else {
        ReadPictureRows(source, info, format, dataOffset, sink, progress);
    }
}

BmpArea Decode(ByteSource& source, int areaWidth, int areaHeight)
{
    BmpArea area;
    area.width = std::max(areaWidth, 0);
    area.height = std::max(areaHeight, 0);
    area.black.assign(static_cast<std::size_t>(area.width) * static_cast<std::size_t>(area.height),
                      0);

    // An empty file is an empty picture: the whole area lies outside it.
    if (source.Size() == 0)
        return area;

    const auto [info, format, dataOffset] = ReadHeaders(source);
    area.pictureWidth = info.width;
    area.pictureHeight = info.height;
    Target target{area, std::min(area.width, info.width), std::min(area.height, info.height)};
    if (info.compression == Compression::Rle8 || info.compression == Compression::Rle4)
        RleDecoder<Target>(source, info, format, dataOffset, target).Run();
    else
        ReadRows(source, info, format, dataOffset, target);
    return area;
}

}  // namespace

std::string ExtensionOf(const std::string& fileName)
{
    const std::size_t slash = fileName.find_last_of(platform::kFolderSeparators);
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return fileName.substr(dot + 1);
}

namespace {

bool IsBmpExtension(const std::string& extension)
{
    if (extension.size() != 3)
        return false;
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(extension[0]) == 'b' && lower(extension[1]) == 'm' && lower(extension[2]) == 'p';
}

}  // namespace

bool IsBmpName(const std::string& fileName) { return IsBmpExtension(ExtensionOf(fileName)); }

BmpArea ReadBmpArea(const std::string& fileName, int areaWidth, int areaHeight)
{
    // Icons and metafiles get this message too: their pictures have no pixels
    // to read.
    if (!IsBmpName(fileName))
        throw PictureError(Fault::UnknownExtension, ExtensionOf(fileName));
    FileSource source(fileName);
    return Decode(source, areaWidth, areaHeight);
}

void ReadBmpPicture(const std::string& fileName, RowSink& sink,
                    const std::function<void(double)>& progress)
{
    FileSource source(fileName);
    DecodePicture(source, sink, progress);
}

void DecodeBmpPicture(std::span<const std::uint8_t> bytes, RowSink& sink)
{
    MemorySource source(bytes);
    DecodePicture(source, sink, {});
}

BmpArea DecodeBmpArea(std::span<const std::uint8_t> bytes, int areaWidth, int areaHeight)
{
    MemorySource source(bytes);
    return Decode(source, areaWidth, areaHeight);
}

}  // namespace tamvero
