// PNG through libpng, row by row: an interlaced file's passes go to the sink
// as they are decoded, so no full-size buffer is ever needed.
#include "Decoders.h"

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <span>
#include <vector>

namespace tamvero {

namespace {

struct PngState {
    DecodeInput* input = nullptr;
    BlockReader* blocks = nullptr;
    enum class Failure { None, CutShort, Damaged, Other } failure = Failure::None;
    std::exception_ptr error;  // thrown by our own code inside a libpng callback
};

PngState& StateOf(png_structp png) { return *static_cast<PngState*>(png_get_error_ptr(png)); }

// libpng's own messages never reach standard error: a failure is worded by
// us, warnings (an ancillary chunk with a bad checksum, ...) are dropped.
[[noreturn]] void OnError(png_structp png, png_const_charp)
{
    PngState& state = StateOf(png);
    if (state.failure == PngState::Failure::None)
        state.failure = PngState::Failure::Damaged;
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void ReadData(png_structp png, png_bytep data, png_size_t length)
{
    PngState& state = StateOf(png);
    std::size_t got = 0;
    try {
        got = state.blocks->Read({data, length});
    } catch (...) {
        state.error = std::current_exception();
        state.failure = PngState::Failure::Other;
        png_error(png, "read");
    }
    if (got < length) {
        state.failure = PngState::Failure::CutShort;
        png_error(png, "cut");
    }
}

struct ReadStruct {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~ReadStruct() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

PixelFormat FormatOf(int colourType)
{
    switch (colourType) {
    case PNG_COLOR_TYPE_GRAY: return PixelFormat::Grey;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return PixelFormat::GreyAlpha;
    case PNG_COLOR_TYPE_RGB_ALPHA: return PixelFormat::Rgba;
    default: return PixelFormat::Rgb;
    }
}

// The decoding proper. Between setjmp and any longjmp no object with a
// destructor is made here: `row` and `read` live in the caller's frame.
// Returns false when libpng failed.
bool Run(ReadStruct& read, PngState& state, RowSink& sink, std::vector<png_byte>& row)
{
    png_structp png = read.png;
    png_infop info = read.info;
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, nullptr, ReadData);
    // Our own limit (kMaxPictureMegapixels) decides, not libpng's default.
    png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
    png_read_info(png, info);
    // Before libpng sizes its row buffers by the declared width.
    const png_uint_32 storedWidth = png_get_image_width(png, info);
    const png_uint_32 storedHeight = png_get_image_height(png, info);
    state.input->CheckSize(static_cast<int>(std::min<png_uint_32>(storedWidth, INT32_MAX)),
                           static_cast<int>(std::min<png_uint_32>(storedHeight, INT32_MAX)));
    // Deflate codes at most 258 bytes in two bits (1032 to a byte), so a
    // file smaller than its pixels' bytes over that is cut short, however
    // it is compressed.
    const double pixelBytes = static_cast<double>(storedWidth) * storedHeight *
                              png_get_bit_depth(png, info) * png_get_channels(png, info) / 8;
    if (pixelBytes > 1032.0 * static_cast<double>(state.input->Size()) + 1032.0)
        state.input->CutShort();

    png_set_expand(png);    // palette to colours, low bit depths to 8, tRNS to alpha
    png_set_scale_16(png);  // 16 bits to 8, rounded
    const int passes = png_get_interlace_type(png, info) == PNG_INTERLACE_ADAM7 ? 7 : 1;
    png_read_update_info(png, info);

    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const PictureInfo picture{static_cast<int>(width), static_cast<int>(height),
                              FormatOf(png_get_color_type(png, info)), Orientation::Normal};
    sink.Begin(picture, 1);
    row.resize(png_get_rowbytes(png, info));

    // Adam7's passes: where each starts and how far apart its pixels are.
    struct Pass {
        png_uint_32 row, rowStep, column, columnStep;
    };
    static constexpr Pass kAdam7[] = {{0, 8, 0, 8}, {0, 8, 4, 8}, {4, 8, 0, 4}, {0, 4, 2, 4},
                                      {2, 4, 0, 2}, {0, 2, 1, 2}, {1, 2, 0, 1}};
    static constexpr Pass kWhole[] = {{0, 1, 0, 1}};
    const std::span<const Pass> order = passes == 7 ? std::span<const Pass>(kAdam7) : kWhole;
    const auto count = [](png_uint_32 size, png_uint_32 start, png_uint_32 step) {
        return size > start ? (size - start + step - 1) / step : 0;
    };
    double total = 0;
    for (const Pass& p : order)
        if (count(width, p.column, p.columnStep) > 0)
            total += count(height, p.row, p.rowStep);
    double done = 0;
    for (const Pass& p : order) {
        const png_uint_32 columns = count(width, p.column, p.columnStep);
        const png_uint_32 rows = count(height, p.row, p.rowStep);
        if (columns == 0 || rows == 0)
            continue;  // libpng skips an empty pass
        for (png_uint_32 r = 0; r < rows; ++r) {
            png_read_row(png, row.data(), nullptr);
            const auto y = static_cast<int>(p.row + r * p.rowStep);
            if (passes == 1)
                sink.Row(y, row.data());
            else
                sink.Pixels(y, static_cast<int>(p.column), static_cast<int>(p.columnStep),
                            static_cast<int>(columns), row.data());
            state.input->Progress(++done / total);
        }
    }
    png_read_end(png, nullptr);
    return true;
}

}  // namespace

void DecodePng(DecodeInput& input, RowSink& sink)
{
    PngState state;
    BlockReader blocks(input);
    state.input = &input;
    state.blocks = &blocks;
    ReadStruct read;
    read.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, OnError, OnWarning);
    if (!read.png)
        throw std::bad_alloc();
    read.info = png_create_info_struct(read.png);
    if (!read.info)
        throw std::bad_alloc();
    std::vector<png_byte> row;
    if (Run(read, state, sink, row))
        return;
    switch (state.failure) {
    case PngState::Failure::CutShort: input.CutShort();
    case PngState::Failure::Other:
        if (state.error)
            std::rethrow_exception(state.error);
        [[fallthrough]];
    default: input.Damaged();
    }
}

}  // namespace tamvero
