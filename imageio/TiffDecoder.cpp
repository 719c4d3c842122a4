// TIFF through libtiff's RGBA interface (every photometric kind, bit depth
// and compression it knows), one strip or row of tiles at a time, rows in
// stored order with the orientation tag for the sink.
#include "Decoders.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstring>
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

    // libtiff's RGBA interface asks that an uncompressed tile's raw buffer
    // be exactly one tile long, but sizes the buffer it allocates itself
    // (for a file it does not map, as here) to a multiple of 1024 bytes, so
    // that every tile not a multiple of 1 KiB failed as damaged. A buffer of
    // ours, given to libtiff, is taken at its exact size.
    void GiveExactTileBuffer()
    {
        TIFF* t = tiff_.get();
        std::uint16_t compression = COMPRESSION_NONE;
        TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &compression);
        const tmsize_t size = TIFFTileSize(t);
        if (!TIFFIsTiled(t) || compression != COMPRESSION_NONE || size <= 0 ||
            size > kMaxLibraryAllocation)
            return;
        tileBuffer_.assign(static_cast<std::size_t>(size), 0);
        TIFFReadBufferSetup(t, tileBuffer_.data(), size);
    }

private:
    Source source_;
    std::vector<std::uint8_t> tileBuffer_;  // outlives tiff_, which may point into it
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

// The kind of the first extra sample: EXTRASAMPLE_UNASSALPHA (straight),
// EXTRASAMPLE_ASSOCALPHA (premultiplied), or EXTRASAMPLE_UNSPECIFIED, also
// when there is none.
std::uint16_t ExtraSampleKind(TIFF* tiff)
{
    std::uint16_t count = 0;
    std::uint16_t* kinds = nullptr;
    if (!TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &count, &kinds) || count == 0 || !kinds)
        return EXTRASAMPLE_UNSPECIFIED;
    return kinds[0];
}

// Whether the picture's stored rows are already the sink's bytes, or 16-bit
// ones: strips of contiguous samples, grey or RGB, either with straight
// alpha (which libtiff's RGBA interface premultiplies, or at 16 bits of
// grey drops). Those are read a row at a time, as stored, which also keeps
// a large strip from being decoded again for every band.
bool StoredAsRows(TIFF* tiff)
{
    std::uint16_t bits = 1, samples = 1, planar = PLANARCONFIG_CONTIG, photometric = 0;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric) || TIFFIsTiled(tiff) ||
        (bits != 8 && bits != 16) || planar != PLANARCONFIG_CONTIG)
        return false;
    if (bits == 16 && photometric == PHOTOMETRIC_PALETTE)
        return false;
    std::uint16_t inks = INKSET_CMYK;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_INKSET, &inks);
    // libtiff's RGBA interface takes CMYK at 8 bits only.
    if (photometric == PHOTOMETRIC_SEPARATED)
        return bits == 16 && samples == 4 && inks == INKSET_CMYK;
    const bool grey =
        photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
    const bool straightAlpha = ExtraSampleKind(tiff) == EXTRASAMPLE_UNASSALPHA;
    return (grey && (samples == 1 || (samples == 2 && straightAlpha))) ||
           (photometric == PHOTOMETRIC_RGB && (samples == 3 || (samples == 4 && straightAlpha))) ||
           // libtiff's RGBA interface drops a palette picture's alpha.
           (photometric == PHOTOMETRIC_PALETTE && samples == 2 && straightAlpha);
}

// A palette's colours in 8 bits as libtiff's RGBA interface takes them: the
// entries as they are when none exceeds 255 (a table written in 8 bits),
// else their high bytes.
std::vector<std::array<std::uint8_t, 3>> Palette8(const TiffFile& tiff)
{
    std::uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    if (!TIFFGetField(tiff.get(), TIFFTAG_COLORMAP, &red, &green, &blue) || !red || !green || !blue)
        tiff.Fail();
    const std::size_t entries = 256;  // 8 bits a sample
    bool wide = false;
    for (std::size_t i = 0; i < entries; ++i)
        wide = wide || red[i] > 255 || green[i] > 255 || blue[i] > 255;
    std::vector<std::array<std::uint8_t, 3>> palette(entries);
    for (std::size_t i = 0; i < entries; ++i) {
        const std::uint16_t entry[3] = {red[i], green[i], blue[i]};
        for (std::size_t c = 0; c < 3; ++c)
            palette[i][c] = static_cast<std::uint8_t>(wide ? entry[c] >> 8 : entry[c]);
    }
    return palette;
}

PixelFormat StoredFormat(std::uint16_t samples)
{
    switch (samples) {
    case 1: return PixelFormat::Grey;
    case 2: return PixelFormat::GreyAlpha;
    case 4: return PixelFormat::Rgba;
    default: return PixelFormat::Rgb;
    }
}

void DecodeRows(const TiffFile& tiff, DecodeInput& input, RowSink& sink)
{
    std::uint32_t width = 0, height = 0;
    std::uint16_t samples = 1, photometric = 0, bits = 8;
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetField(tiff.get(), TIFFTAG_PHOTOMETRIC, &photometric);
    if (width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX)
        tiff.Fail();
    const bool indexed = photometric == PHOTOMETRIC_PALETTE;
    const bool cmyk = photometric == PHOTOMETRIC_SEPARATED;
    const std::vector<std::array<std::uint8_t, 3>> palette =
        indexed ? Palette8(tiff) : std::vector<std::array<std::uint8_t, 3>>{};
    sink.Begin({static_cast<int>(width), static_cast<int>(height),
                indexed ? PixelFormat::Rgba
                : cmyk  ? PixelFormat::Rgb
                        : StoredFormat(samples),
                OrientationOf(tiff.get())},
               1);
    // After Begin, which refuses a picture too large to hold a row of.
    const auto rowSamples = static_cast<std::size_t>(width) * samples;
    const std::size_t rowBytes = rowSamples * (bits / 8u);
    if (static_cast<std::size_t>(TIFFScanlineSize64(tiff.get())) != rowBytes)
        tiff.Fail();
    std::vector<std::uint8_t> stored(bits == 16 ? rowBytes : 0);
    std::vector<std::uint8_t> row(rowSamples);
    std::vector<std::uint8_t> colours(indexed ? static_cast<std::size_t>(width) * 4 : 0);
    for (std::uint32_t y = 0; y < height; ++y) {
        input.Progress(static_cast<double>(y) / height);
        if (TIFFReadScanline(tiff.get(), bits == 16 ? stored.data() : row.data(), y, 0) < 0)
            tiff.Fail();
        if (!sink.WantsRow(static_cast<int>(y)))
            continue;
        if (bits == 16) {
            // Samples in the machine's order (libtiff swaps them), rounded
            // to 8 bits as libpng's and ImageMagick's scaling does.
            for (std::size_t i = 0; i < rowSamples; ++i) {
                std::uint16_t v = 0;
                std::memcpy(&v, stored.data() + i * 2, 2);
                row[i] = static_cast<std::uint8_t>((v + 128u) / 257u);
            }
        }
        if (photometric == PHOTOMETRIC_MINISWHITE) {
            // The grey samples only, not alpha.
            for (std::size_t i = 0; i < row.size(); i += samples)
                row[i] = static_cast<std::uint8_t>(255 - row[i]);
        }
        if (cmyk) {
            // As libtiff's RGBA interface turns 8-bit CMYK into RGB.
            for (std::size_t x = 0; x < width; ++x) {
                const unsigned k = 255u - row[x * 4 + 3];
                for (std::size_t c = 0; c < 3; ++c)
                    row[x * 3 + c] = static_cast<std::uint8_t>(k * (255u - row[x * 4 + c]) / 255u);
            }
            sink.Row(static_cast<int>(y), row.data());
            continue;
        }
        if (indexed) {
            for (std::size_t x = 0; x < width; ++x) {
                std::copy_n(palette[row[x * 2]].begin(), 3,
                            colours.begin() + static_cast<std::ptrdiff_t>(x * 4));
                colours[x * 4 + 3] = row[x * 2 + 1];
            }
            sink.Row(static_cast<int>(y), colours.data());
            continue;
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
    TiffFile tiff(input);
    std::uint16_t sampleFormat = SAMPLEFORMAT_UINT;
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_SAMPLEFORMAT, &sampleFormat);
    if (sampleFormat == SAMPLEFORMAT_IEEEFP || sampleFormat == SAMPLEFORMAT_COMPLEXIEEEFP)
        input.NotSupported(UnsupportedPicture::FloatingPointTiff);
    CheckDataInFile(tiff, input);
    tiff.GiveExactTileBuffer();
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
    // The RGBA interface premultiplies colours with straight alpha, passes
    // premultiplied ones on, and passes grey with straight alpha on as it
    // is: only the premultiplied is brought back to straight.
    const bool grey =
        image.photometric == PHOTOMETRIC_MINISBLACK || image.photometric == PHOTOMETRIC_MINISWHITE;
    const bool premultiplied = alpha && (!grey || image.alpha == EXTRASAMPLE_ASSOCALPHA);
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
                if (premultiplied) {
                    *out++ = Unpremultiply(TIFFGetR(*in), a);
                    *out++ = Unpremultiply(TIFFGetG(*in), a);
                    *out++ = Unpremultiply(TIFFGetB(*in), a);
                    *out++ = static_cast<std::uint8_t>(a);
                } else if (alpha) {
                    *out++ = static_cast<std::uint8_t>(TIFFGetR(*in));
                    *out++ = static_cast<std::uint8_t>(TIFFGetG(*in));
                    *out++ = static_cast<std::uint8_t>(TIFFGetB(*in));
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
