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
// rows the area needs.
//
// Where the format leaves a choice, the reader does what common browsers do:
//   * A colour index beyond the colour table gives black (0, 0, 0): Firefox
//     zero-fills its 256-entry table and Chromium fills the rest with opaque
//     black, so a pixel with such an index shows black in both.
//   * Run-length pixels that the stream never sets (skipped by a delta, an
//     early end of line or an early end of data) are transparent in browsers;
//     here they are not black, like a position outside the picture.
//   * A run or delta that goes past the right edge or the last row keeps the
//     pixels decoded so far, including the part of the run inside the row,
//     and ends the decoding; so does run-length data that ends early.
#include "BmpReader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <filesystem>
#include <limits>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
        if (offset >= bytes_.size())
            return 0;
        const auto start = static_cast<std::size_t>(offset);
        const std::size_t n = std::min(count, bytes_.size() - start);
        std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(start), n, out);
        return n;
    }

private:
    std::span<const std::uint8_t> bytes_;
};

class FileSource final : public ByteSource {
public:
    // Throws "Cannot open file NAME" when the file cannot be read.
    explicit FileSource(const std::string& fileName)
    {
        std::error_code error;
        // Opening a folder succeeds on POSIX; reading it does not.
        if (std::filesystem::is_directory(fileName, error))
            throw PictureError(Fault::CannotOpenFile, fileName);
        fd_ = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat info {};
        if (fd_ < 0 || ::fstat(fd_, &info) != 0)
            throw PictureError(Fault::CannotOpenFile, fileName);
        size_ = info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
    }
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;
    ~FileSource() override
    {
        if (fd_ >= 0)
            ::close(fd_);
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
        if (offset < windowStart_ || offset + count > windowStart_ + windowLength_) {
            if (count > window_.size())
                return ReadFully(offset, out, count);
            const bool whole = size_ <= window_.size();
            windowStart_ = whole ? 0 : offset;
            const std::size_t want =
                whole ? static_cast<std::size_t>(size_) : std::max(count, kReadAhead);
            windowLength_ = ReadFully(
                windowStart_, window_.data(),
                static_cast<std::size_t>(std::min<std::uint64_t>(want, size_ - windowStart_)));
        }
        const std::size_t available =
            offset - windowStart_ < windowLength_
                ? windowLength_ - static_cast<std::size_t>(offset - windowStart_)
                : 0;
        const std::size_t n = std::min(count, available);
        std::copy_n(window_.data() + (offset - windowStart_), n, out);
        return n;
    }

private:
    std::size_t ReadFully(std::uint64_t offset, std::uint8_t* out, std::size_t count) const
    {
        std::size_t done = 0;
        while (done < count) {
            const ssize_t got =
                ::pread(fd_, out + done, count - done, static_cast<off_t>(offset + done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;  // an error or the end: the caller sees a short read
            done += static_cast<std::size_t>(got);
        }
        return done;
    }

    static constexpr std::size_t kReadAhead = 4096;

    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::vector<std::uint8_t> window_ = std::vector<std::uint8_t>(64 * 1024);
    std::uint64_t windowStart_ = 0;
    std::size_t windowLength_ = 0;
};

// Sequential reading through a fixed buffer, for the run-length stream.
class SequentialReader {
public:
    SequentialReader(ByteSource& source, std::uint64_t start)
        : source_(source),
          next_(start)
    {
    }

    // False once the data ends.
    bool Next(std::uint8_t& byte)
    {
        if (pos_ == len_) {
            len_ = source_.ReadAt(next_, buffer_.data(), buffer_.size());
            next_ += len_;
            pos_ = 0;
            if (len_ == 0)
                return false;
        }
        byte = buffer_[pos_++];
        return true;
    }

private:
    ByteSource& source_;
    std::uint64_t next_;
    std::array<std::uint8_t, 8192> buffer_{};
    std::size_t pos_ = 0;
    std::size_t len_ = 0;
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

    // Whether the channel's 8-bit value is 0. Fields up to 8 bits wide are
    // scaled up, so any nonzero value stays nonzero; wider fields keep their
    // top 8 bits (as Firefox does), so a value below 1/256 of full reads 0.
    bool IsZero(std::uint32_t pixel) const
    {
        std::uint32_t value = (pixel & mask) >> shift;
        if (bits > 8)
            value >>= bits - 8;
        return value == 0;
    }
};

struct PixelFormat {
    int bitCount = 0;
    std::array<Channel, 3> channels{};
    // For 1, 4 and 8 bits: whether each colour table entry is black.
    std::array<bool, 256> entryBlack{};
    std::size_t entries = 0;

    bool IndexIsBlack(unsigned index) const
    {
        // An index beyond the table is black, as in common browsers.
        return index >= entries || entryBlack[index];
    }

    bool BitsAreBlack(std::uint32_t pixel) const
    {
        return channels[0].IsZero(pixel) && channels[1].IsZero(pixel) && channels[2].IsZero(pixel);
    }
};

// Masks from the header or just after a 40-byte one, or the defaults:
// 5-5-5 for 16 bits, 8-8-8 for 32. Returns the offset after them.
std::uint64_t ReadMasks(ByteSource& source, const InfoHeader& info, PixelFormat& format)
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
                              std::uint64_t tableStart, PixelFormat& format)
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
        for (std::size_t i = 0; i < kept; ++i) {
            const std::uint8_t* entry = &bytes[i * entryBytes];
            format.entryBlack[i] =
                entry[0] == 0 && entry[1] == 0 && entry[2] == 0;  // blue, green, red
        }
        format.entries = kept;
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
};

// Uncompressed rows: reads only the bytes that hold the area's pixels of each
// of the area's rows.
void ReadRows(ByteSource& source, const InfoHeader& info, const PixelFormat& format,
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
                black = row[ux * 3] == 0 && row[ux * 3 + 1] == 0 && row[ux * 3 + 2] == 0;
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
// up, so the area's rows come last: the whole stream is decoded, keeping only
// the area's pixels. Each step consumes at least one byte, so the work is
// bounded by the file's length.
void DecodeRle(ByteSource& source, const InfoHeader& info, const PixelFormat& format,
               std::uint64_t dataOffset, Target& target)
{
    enum class State { Command, Delta, Absolute, Done };

    const bool rle4 = info.compression == Compression::Rle4;
    const std::int64_t width = info.width;
    SequentialReader in(source, dataOffset);
    State state = State::Command;
    std::int64_t x = 0;
    std::int64_t row = 0;  // counted from the bottom
    unsigned absoluteCount = 0;

    // Pixels x .. x + count - 1 of the current row, clipped to the area.
    auto put = [&](std::int64_t from, std::int64_t count, auto indexAt) {
        const std::int64_t y = info.height - 1 - row;
        if (y >= target.rows)
            return;
        const std::int64_t end = std::min<std::int64_t>(from + count, target.columns);
        for (std::int64_t px = from; px < end; ++px)
            target.Set(static_cast<int>(px), static_cast<int>(y),
                       format.IndexIsBlack(indexAt(px - from)));
    };

    while (state != State::Done) {
        std::uint8_t first = 0;
        std::uint8_t second = 0;
        switch (state) {
        case State::Command:
            if (!in.Next(first) || !in.Next(second)) {
                state = State::Done;  // the data ends early
            } else if (first != 0) {
                // Encoded run: `first` pixels of the value (RLE4: two
                // alternating nibbles).
                const std::int64_t fits = std::min<std::int64_t>(first, width - x);
                put(x, fits, [&](std::int64_t i) { return NibbleOrByte(second, rle4, i); });
                x += first;
                state = x > width ? State::Done : State::Command;
            } else if (second == 0) {  // end of line
                x = 0;
                ++row;
                state = row >= info.height ? State::Done : State::Command;
            } else if (second == 1) {  // end of picture
                state = State::Done;
            } else if (second == 2) {
                state = State::Delta;
            } else {
                absoluteCount = second;
                state = State::Absolute;
            }
            break;

        case State::Delta:
            if (!in.Next(first) || !in.Next(second)) {
                state = State::Done;
                break;
            }
            x += first;
            row += second;
            state = x > width || row >= info.height ? State::Done : State::Command;
            break;

        case State::Absolute: {
            // `absoluteCount` literal pixels, padded to an even byte count.
            const unsigned byteCount = rle4 ? (absoluteCount + 1) / 2 : absoluteCount;
            const std::int64_t fits = std::min<std::int64_t>(absoluteCount, width - x);
            std::array<std::uint8_t, 256> literal{};
            unsigned got = 0;
            while (got < byteCount && in.Next(literal[got]))
                ++got;
            const std::int64_t decoded =
                std::min<std::int64_t>(fits, rle4 ? std::int64_t{got} * 2 : got);
            put(x, decoded, [&](std::int64_t i) {
                return NibbleOrByte(literal[static_cast<std::size_t>(rle4 ? i / 2 : i)], rle4, i);
            });
            if (got < byteCount || absoluteCount > fits) {
                state = State::Done;
                break;
            }
            if (byteCount % 2 != 0 && !in.Next(first)) {
                state = State::Done;
                break;
            }
            x += absoluteCount;
            state = State::Command;
            break;
        }

        case State::Done: break;
        }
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

    const FileHeader file = ReadFileHeader(source);
    const InfoHeader info = ReadInfoHeader(source);
    PixelFormat format;
    const std::uint64_t tableStart = ReadMasks(source, info, format);
    const std::uint64_t dataOffset = ReadColourTable(source, info, file, tableStart, format);

    area.pictureWidth = info.width;
    area.pictureHeight = info.height;
    Target target{area, std::min(area.width, info.width), std::min(area.height, info.height)};
    if (info.compression == Compression::Rle8 || info.compression == Compression::Rle4)
        DecodeRle(source, info, format, dataOffset, target);
    else
        ReadRows(source, info, format, dataOffset, target);
    return area;
}

std::string ExtensionOf(const std::string& fileName)
{
    const std::size_t slash = fileName.rfind('/');
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return fileName.substr(dot + 1);
}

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

BmpArea DecodeBmpArea(std::span<const std::uint8_t> bytes, int areaWidth, int areaHeight)
{
    MemorySource source(bytes);
    return Decode(source, areaWidth, areaHeight);
}

}  // namespace tamvero
