// GIF through giflib: the first frame composited on the logical screen, as
// RGB rows to the sink. The rest of the file is walked to its trailer
// without decoding, so that a cut file fails however far it reaches.
#include "Decoders.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <vector>

#include <gif_lib.h>

namespace tamvero {

namespace {

struct Reader {
    explicit Reader(DecodeInput& in)
        : input(in),
          blocks(in)
    {
    }

    DecodeInput& input;
    BlockReader blocks;
    bool hitEnd = false;        // a read stopped at the end of the file
    std::exception_ptr thrown;  // by our own code inside giflib's callback
};

int ReadBytes(GifFileType* gif, GifByteType* out, int count)
{
    auto& reader = *static_cast<Reader*>(gif->UserData);
    if (count <= 0)
        return 0;
    std::size_t got = 0;
    try {
        got = reader.blocks.Read(std::span(out, static_cast<std::size_t>(count)));
    } catch (...) {
        reader.thrown = std::current_exception();
        return 0;
    }
    if (got < static_cast<std::size_t>(count))
        reader.hitEnd = true;
    return static_cast<int>(got);
}

struct CloseGif {
    void operator()(GifFileType* gif) const
    {
        int ignored = 0;
        DGifCloseFile(gif, &ignored);
    }
};
using GifHandle = std::unique_ptr<GifFileType, CloseGif>;

// giflib's own codes sorted into the three failures the user is told.
[[noreturn]] void ThrowGifError(const Reader& reader, int code)
{
    if (reader.thrown)
        std::rethrow_exception(reader.thrown);
    // giflib says "read failed" also of a frame whose LZW code size is
    // beyond 8 bits: only a read that stopped at the end is a cut file.
    if (reader.hitEnd || code == D_GIF_ERR_EOF_TOO_SOON)
        reader.input.CutShort();
    if (code == D_GIF_ERR_NOT_GIF_FILE)
        reader.input.NotAPicture();
    reader.input.Damaged();
}

class GifFile {
public:
    explicit GifFile(DecodeInput& input)
        : reader_(input)
    {
        int error = 0;
        gif_.reset(DGifOpen(&reader_, ReadBytes, &error));
        if (!gif_)
            ThrowGifError(reader_, error);
    }

    GifFileType* operator->() const { return gif_.get(); }

    void Check(int result) const
    {
        if (result == GIF_ERROR)
            ThrowGifError(reader_, gif_->Error);
    }

    // Up to the first frame's descriptor; the transparent colour its
    // graphic control extension names, or -1.
    int ReadToFirstFrame()
    {
        int transparent = NO_TRANSPARENT_COLOR;
        for (;;) {
            GifRecordType type = UNDEFINED_RECORD_TYPE;
            Check(DGifGetRecordType(gif_.get(), &type));
            if (type == IMAGE_DESC_RECORD_TYPE) {
                Check(DGifGetImageDesc(gif_.get()));
                return transparent;
            }
            if (type == TERMINATE_RECORD_TYPE)
                reader_.input.Damaged();  // a GIF without a picture
            if (type == EXTENSION_RECORD_TYPE)
                transparent = ReadExtension(transparent);
        }
    }

    // Every record after the first frame, skimmed without decoding, up to
    // the trailer.
    void ReadToTrailer()
    {
        for (;;) {
            GifRecordType type = UNDEFINED_RECORD_TYPE;
            Check(DGifGetRecordType(gif_.get(), &type));
            if (type == TERMINATE_RECORD_TYPE)
                return;
            if (type == EXTENSION_RECORD_TYPE) {
                ReadExtension(NO_TRANSPARENT_COLOR);
            } else if (type == IMAGE_DESC_RECORD_TYPE) {
                Check(DGifGetImageDesc(gif_.get()));
                int codeSize = 0;
                GifByteType* block = nullptr;
                Check(DGifGetCode(gif_.get(), &codeSize, &block));
                while (block)
                    Check(DGifGetCodeNext(gif_.get(), &block));
            }
        }
    }

private:
    int ReadExtension(int transparent)
    {
        int code = 0;
        GifByteType* block = nullptr;
        Check(DGifGetExtension(gif_.get(), &code, &block));
        if (code == GRAPHICS_EXT_FUNC_CODE && block) {
            GraphicsControlBlock control{};
            if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
                transparent = control.TransparentColor;
        }
        while (block)
            Check(DGifGetExtensionNext(gif_.get(), &block));
        return transparent;
    }

    Reader reader_;
    GifHandle gif_;
};

// The canvas: the logical screen, grown to hold the frame (as browsers do
// for a first frame larger than its screen).
void CanvasSize(const GifFileType& gif, int& width, int& height)
{
    width = std::max(gif.SWidth, gif.Image.Left + gif.Image.Width);
    height = std::max(gif.SHeight, gif.Image.Top + gif.Image.Height);
}

// The frame's rows in the order the file holds them.
std::vector<int> RowOrder(int height, bool interlaced)
{
    std::vector<int> order;
    order.reserve(static_cast<std::size_t>(height));
    if (!interlaced) {
        for (int y = 0; y < height; ++y)
            order.push_back(y);
        return order;
    }
    static constexpr int kStart[] = {0, 4, 2, 1};
    static constexpr int kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
        for (int y = kStart[pass]; y < height; y += kStep[pass])
            order.push_back(y);
    }
    return order;
}

}  // namespace

void DecodeGif(DecodeInput& input, RowSink& sink)
{
    GifFile gif(input);
    const int transparent = gif.ReadToFirstFrame();
    const GifImageDesc& frame = gif->Image;
    int width = 0;
    int height = 0;
    CanvasSize(*gif.operator->(), width, height);
    sink.Begin({width, height, PixelFormat::Rgb, Orientation::Normal}, 1);

    // A colour beyond the table, or any colour when there is no table, is
    // black, as browsers show it.
    std::vector<std::uint8_t> palette(256 * 3, 0);
    if (const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap) {
        for (int i = 0; i < std::min(map->ColorCount, 256); ++i) {
            const auto at = static_cast<std::size_t>(i) * 3;
            palette[at] = map->Colors[i].Red;
            palette[at + 1] = map->Colors[i].Green;
            palette[at + 2] = map->Colors[i].Blue;
        }
    }
    if (transparent >= 0 && transparent < 256)
        std::fill_n(palette.begin() + transparent * 3, 3, std::uint8_t{255});

    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3, 255);
    std::vector<GifPixelType> indices(static_cast<std::size_t>(frame.Width));
    const std::vector<int> order = RowOrder(frame.Height, frame.Interlace);
    for (std::size_t i = 0; i < order.size(); ++i) {
        input.Progress(static_cast<double>(i) / static_cast<double>(order.size()));
        gif.Check(DGifGetLine(gif.operator->(), indices.data(), frame.Width));
        const int y = frame.Top + order[i];
        if (!sink.WantsRow(y))
            continue;
        std::uint8_t* out = row.data() + static_cast<std::size_t>(frame.Left) * 3;
        for (const GifPixelType index : indices) {
            std::copy_n(&palette[std::size_t{index} * 3], 3, out);
            out += 3;
        }
        sink.Row(y, row.data());
    }
    gif.ReadToTrailer();
    // The screen's rows above and below the frame are white: last, so that a
    // damaged or cut file fails before the work a large screen takes.
    // A run at a time: a screen grown to hold a frame far down has millions.
    std::fill(row.begin(), row.end(), std::uint8_t{255});
    sink.SameRows(0, frame.Top, row.data());
    sink.SameRows(frame.Top + frame.Height, height, row.data());
}

}  // namespace tamvero
