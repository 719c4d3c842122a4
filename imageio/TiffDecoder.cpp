// TIFF through libtiff's RGBA interface (every photometric kind, bit depth
// and compression it knows), one strip or row of tiles at a time, rows in
// stored order with the orientation tag for the sink.
#include "Decoders.h"

#include <algorithm>
#include <cstdarg>
#include <exception>
#include <memory>
#include <vector>

#include <tiffio.h>

namespace tamvero {

namespace {

// The most one libtiff allocation may take (a strip's or a tile's bytes): a
// damaged directory cannot ask for the machine's memory.
constexpr tmsize_t kMaxLibraryAllocation = tmsize_t{1} << 30;

// A band of decoded rows for libtiff's RGBA interface: rows a strip holds,
// as many as fit in this.
constexpr std::uint64_t kMaxBandBytes = 16ull << 20;

struct Source {
    DecodeInput& input;
    std::uint64_t offset = 0;
    bool hitEnd = false;  // a read stopped at the end of the file
    bool failed = false;  // libtiff reported an error
    std::exception_ptr thrown;
};

Source& Of(thandle_t handle) { return *static_cast<Source*>(handle); }

tmsize_t ReadProc(thandle_t handle, void* out, tmsize_t size)
{
    Source& source = Of(handle);
    if (size <= 0)
        return 0;
    try {
        const std::size_t got =
            source.input.ReadAt(source.offset, std::span(static_cast<std::uint8_t*>(out),
                                                         static_cast<std::size_t>(size)));
        source.offset += got;
        if (got < static_cast<std::size_t>(size))
            source.hitEnd = true;
        return static_cast<tmsize_t>(got);
    } catch (...) {
        source.thrown = std::current_exception();
        return -1;
    }
}

tmsize_t WriteProc(thandle_t, void*, tmsize_t) { return -1; }

toff_t SeekProc(thandle_t handle, toff_t offset, int whence)
{
    Source& source = Of(handle);
    switch (whence) {
    case SEEK_SET: source.offset = offset; break;
    case SEEK_CUR: source.offset += offset; break;
    case SEEK_END: source.offset = source.input.Size() + offset; break;
    default: return static_cast<toff_t>(-1);
    }
    return source.offset;
}

int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t handle) { return Of(handle).input.Size(); }
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

// libtiff's messages are noted, never printed.
int OnError(TIFF*, void* user, const char*, const char*, va_list)
{
    static_cast<Source*>(user)->failed = true;
    return 1;
}
int OnWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

[[noreturn]] void ThrowFailure(const Source& source)
{
    if (source.thrown)
        std::rethrow_exception(source.thrown);
    if (source.hitEnd)
        source.input.CutShort();
    source.input.Damaged();
}

struct CloseTiff {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

class TiffFile {
public:
    explicit TiffFile(DecodeInput& input)
        : source_{input, 0, false, false, {}}
    {
        std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options(TIFFOpenOptionsAlloc(),
                                                                             TIFFOpenOptionsFree);
        if (!options)
            input.Damaged();
        TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), kMaxLibraryAllocation);
        TIFFOpenOptionsSetErrorHandlerExtR(options.get(), OnError, &source_);
        TIFFOpenOptionsSetWarningHandlerExtR(options.get(), OnWarning, &source_);
        tiff_.reset(TIFFClientOpenExt(input.FileName().c_str(), "rm", &source_, ReadProc, WriteProc,
                                      SeekProc, CloseProc, SizeProc, MapProc, UnmapProc,
                                      options.get()));
        if (!tiff_) {
            // A file of a few bytes fails before its magic is checked.
            if (!source_.hitEnd && !source_.thrown)
                input.NotAPicture();
            ThrowFailure(source_);
        }
    }

    TIFF* get() const { return tiff_.get(); }
    [[noreturn]] void Fail() const { ThrowFailure(source_); }

    // libtiff passes over a short read of data it can do without (a tag's
    // values, the end of a strip) with at most a warning; the file is cut
    // all the same.
    void CheckComplete() const
    {
        if (source_.thrown)
            std::rethrow_exception(source_.thrown);
        if (source_.hitEnd)
            source_.input.CutShort();
    }

private:
    Source source_;
    std::unique_ptr<TIFF, CloseTiff> tiff_;
};

Orientation OrientationOf(TIFF* tiff)
{
    std::uint16_t value = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &value);
    return OrientationFromTag(value);
}

struct EndImage {
    void operator()(TIFFRGBAImage* image) const { TIFFRGBAImageEnd(image); }
};

// Premultiplied alpha, as libtiff's RGBA interface always gives it, back to
// straight.
std::uint8_t Unpremultiply(std::uint32_t value, std::uint32_t alpha)
{
    if (alpha == 0)
        return 0;
    return static_cast<std::uint8_t>(
        std::min<std::uint32_t>(255, (value * 255 + alpha / 2) / alpha));
}

}  // namespace

// Whether the picture's stored rows are already grey or RGB bytes: 8 bits a
// sample, one grey sample or three RGB ones, strips of contiguous samples.
// Those are read a row at a time, which also keeps a large strip from being
// decoded again for every band.
bool StoredAsRows(TIFF* tiff)
{
    std::uint16_t bits = 1, samples = 1, planar = PLANARCONFIG_CONTIG, photometric = 0;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric) || TIFFIsTiled(tiff) || bits != 8 ||
        planar != PLANARCONFIG_CONTIG)
        return false;
    return (samples == 1 &&
            (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE)) ||
           (samples == 3 && photometric == PHOTOMETRIC_RGB);
}

void DecodeRows(const TiffFile& tiff, DecodeInput& input, RowSink& sink)
{
    std::uint32_t width = 0, height = 0;
    std::uint16_t samples = 1, photometric = 0;
    TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetField(tiff.get(), TIFFTAG_PHOTOMETRIC, &photometric);
    if (width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX)
        tiff.Fail();
    sink.Begin({static_cast<int>(width), static_cast<int>(height),
                samples == 1 ? PixelFormat::Grey : PixelFormat::Rgb, OrientationOf(tiff.get())},
               1);
    // After Begin, which refuses a picture too large to hold a row of.
    const auto rowBytes = static_cast<std::size_t>(width) * samples;
    if (static_cast<std::size_t>(TIFFScanlineSize64(tiff.get())) != rowBytes)
        tiff.Fail();
    std::vector<std::uint8_t> row(rowBytes);
    for (std::uint32_t y = 0; y < height; ++y) {
        input.Progress(static_cast<double>(y) / height);
        if (TIFFReadScanline(tiff.get(), row.data(), y, 0) < 0)
            tiff.Fail();
        if (!sink.WantsRow(static_cast<int>(y)))
            continue;
        if (photometric == PHOTOMETRIC_MINISWHITE) {
            for (std::uint8_t& value : row)
                value = static_cast<std::uint8_t>(255 - value);
        }
        sink.Row(static_cast<int>(y), row.data());
    }
    tiff.CheckComplete();
}

// A strip or tile whose data would run past the end of the file: the file
// is cut short, said before any row is allocated by the declared width.
void CheckDataInFile(const TiffFile& tiff, DecodeInput& input)
{
    TIFF* t = tiff.get();
    const std::uint32_t count = TIFFIsTiled(t) ? TIFFNumberOfTiles(t) : TIFFNumberOfStrips(t);
    const std::uint64_t size = input.Size();
    for (std::uint32_t i = 0; i < count; ++i) {
        int failed = 0;
        const std::uint64_t offset = TIFFGetStrileOffsetWithErr(t, i, &failed);
        const std::uint64_t bytes = TIFFGetStrileByteCountWithErr(t, i, &failed);
        if (failed)
            tiff.Fail();
        if (bytes > 0 && (offset > size || bytes > size - offset))
            input.CutShort();
    }
}

void DecodeTiff(DecodeInput& input, RowSink& sink)
{
    const TiffFile tiff(input);
    CheckDataInFile(tiff, input);
    if (StoredAsRows(tiff.get())) {
        DecodeRows(tiff, input, sink);
        return;
    }
    char reason[1024] = {};
    if (!TIFFRGBAImageOK(tiff.get(), reason))
        input.NotAPicture();  // a kind of TIFF libtiff cannot turn into colours
    TIFFRGBAImage image{};
    if (!TIFFRGBAImageBegin(&image, tiff.get(), 1, reason))
        tiff.Fail();
    const std::unique_ptr<TIFFRGBAImage, EndImage> end(&image);
    if (image.width == 0 || image.height == 0 || image.width > INT32_MAX ||
        image.height > INT32_MAX)
        tiff.Fail();
    // Rows in the order stored: the orientation goes to the sink.
    image.req_orientation = image.orientation;
    const Orientation orientation = OrientationOf(tiff.get());
    const bool alpha = image.alpha != 0;
    const std::uint32_t width = image.width;
    const std::uint32_t height = image.height;

    // A band is what libtiff decodes at once: a strip, or a row of tiles.
    std::uint32_t band = 0;
    if (TIFFIsTiled(tiff.get())) {
        TIFFGetField(tiff.get(), TIFFTAG_TILELENGTH, &band);
    } else {
        band = height;
        TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_ROWSPERSTRIP, &band);
    }
    const std::uint64_t fitting = std::max<std::uint64_t>(1, kMaxBandBytes / (4ull * width));
    band = static_cast<std::uint32_t>(
        std::clamp<std::uint64_t>(band, 1, std::min<std::uint64_t>(fitting, height)));

    sink.Begin({static_cast<int>(width), static_cast<int>(height),
                alpha ? PixelFormat::Rgba : PixelFormat::Rgb, orientation},
               1);
    // After Begin, which refuses a picture too large to hold a row of.
    std::vector<std::uint32_t> raster(static_cast<std::size_t>(width) * band);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * (alpha ? 4 : 3));
    for (std::uint32_t top = 0; top < height; top += band) {
        input.Progress(static_cast<double>(top) / height);
        const std::uint32_t rows = std::min(band, height - top);
        image.row_offset = static_cast<int>(top);
        image.col_offset = 0;
        if (!TIFFRGBAImageGet(&image, raster.data(), width, rows))
            tiff.Fail();
        for (std::uint32_t y = 0; y < rows; ++y) {
            if (!sink.WantsRow(static_cast<int>(top + y)))
                continue;
            const std::uint32_t* in = raster.data() + static_cast<std::size_t>(y) * width;
            std::uint8_t* out = row.data();
            for (std::uint32_t x = 0; x < width; ++x, ++in) {
                const std::uint32_t a = TIFFGetA(*in);
                if (alpha) {
                    *out++ = Unpremultiply(TIFFGetR(*in), a);
                    *out++ = Unpremultiply(TIFFGetG(*in), a);
                    *out++ = Unpremultiply(TIFFGetB(*in), a);
                    *out++ = static_cast<std::uint8_t>(a);
                } else {
                    *out++ = static_cast<std::uint8_t>(TIFFGetR(*in));
                    *out++ = static_cast<std::uint8_t>(TIFFGetG(*in));
                    *out++ = static_cast<std::uint8_t>(TIFFGetB(*in));
                }
            }
            sink.Row(static_cast<int>(top + y), row.data());
        }
    }
    tiff.CheckComplete();
}

}  // namespace tamvero
