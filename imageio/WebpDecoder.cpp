// WebP through libwebp's incremental decoder, rows handed on as they are
// decoded. libwebp has no row callback: it decodes into an output buffer of
// the size it scales to. So when the sink allows a reduction, libwebp's own
// scaler (an area average of each block, as dwebp -scale gives) decodes
// straight to 1/2, 1/4 or 1/8 of the size, and the buffer stays that small
// (WebP allows up to 16383 x 16383: 1 GB at full size). The rows are passed
// on as each piece of the file adds some, never copied again. A lossless
// file still takes 4 bytes a pixel inside libwebp, which keeps the whole
// picture for its back references.
#include "Decoders.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include <webp/decode.h>

namespace tamvero {

namespace {

constexpr std::size_t kChunkBytes = 64 * 1024;
// libwebp keeps every byte of a lossless file and copies what it holds at
// each append that outgrows its buffer: pieces that double up to this keep
// that copying linear in the file's size.
constexpr std::size_t kLargestLosslessChunk = 16 * 1024 * 1024;

// The features in the file's first bytes; a file too short for them is cut
// short, one whose bytes are no WebP header is not a WebP.
WebPBitstreamFeatures ReadFeatures(DecodeInput& input)
{
    std::vector<std::uint8_t> head(kChunkBytes);
    head.resize(input.ReadAt(0, head));
    WebPBitstreamFeatures features{};
    switch (WebPGetFeatures(head.data(), head.size(), &features)) {
    case VP8_STATUS_OK: break;
    case VP8_STATUS_NOT_ENOUGH_DATA: input.CutShort();
    case VP8_STATUS_BITSTREAM_ERROR:
        if (head.size() < 12)
            input.CutShort();
        input.NotAPicture();
    default: input.Damaged();
    }
    if (features.has_animation)
        input.NotSupported(
            UnsupportedPicture::AnimatedWebp);  // libwebp's still decoder refuses them
    // The RIFF header gives the file's length: libwebp may finish without
    // a last padding byte or trailing chunks (metadata) that are missing.
    if (head.size() >= 12 && std::memcmp(head.data(), "RIFF", 4) == 0) {
        const std::uint64_t riffLength =
            8 + (std::uint64_t{head[4]} | std::uint64_t{head[5]} << 8 |
                 std::uint64_t{head[6]} << 16 | std::uint64_t{head[7]} << 24);
        if (input.Size() < riffLength)
            input.CutShort();
    }
    return features;
}

// Whether the file is a RIFF container, whose length ReadFeatures checked:
// only then may the decoding stop before the end of the file.
bool InRiff(DecodeInput& input)
{
    std::array<std::uint8_t, 4> head{};
    return input.ReadAt(0, head) == head.size() && std::memcmp(head.data(), "RIFF", 4) == 0;
}

struct FreeBuffer {
    void operator()(WebPDecBuffer* buffer) const { WebPFreeDecBuffer(buffer); }
};

struct DeleteDecoder {
    void operator()(WebPIDecoder* decoder) const { WebPIDelete(decoder); }
};

}  // namespace

void DecodeWebp(DecodeInput& input, RowSink& sink)
{
    const WebPBitstreamFeatures features = ReadFeatures(input);
    const bool alpha = features.has_alpha != 0;
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config))
        input.Damaged();
    config.output.colorspace = alpha ? MODE_RGBA : MODE_RGB;
    const PictureInfo info{features.width, features.height,
                           alpha ? PixelFormat::Rgba : PixelFormat::Rgb, Orientation::Normal};
    int reduction = 1;
    while (reduction < 8 && reduction * 2 <= sink.MaxReduction(info))
        reduction *= 2;
    const int width = ReducedSize(info.width, reduction);
    const int height = ReducedSize(info.height, reduction);
    sink.Begin(info, reduction);
    // The output's rows: picture rows top .. top + rows - 1.
    int top = 0;
    int rows = height;
    if (reduction > 1) {
        config.options.use_scaling = 1;
        config.options.scaled_width = width;
        config.options.scaled_height = height;
    } else if (InRiff(input)) {
        // At full size only the wanted rows are decoded into the buffer (a
        // few page rows of "Actual size" or a deep zoom). libwebp treats a
        // crop's first and last row as the picture's edge when it
        // interpolates the chroma, so the crop reaches two rows beyond the
        // wanted ones (from an even row, as it wants), which stay the full
        // decoding's.
        const RowSpan wanted = WantedRows(sink, height);
        top = std::max(0, wanted.begin - 2) & ~1;
        rows = std::min(height, std::max(wanted.end, wanted.begin + 1) + 2) - top;
        if (top > 0 || rows < height) {
            config.options.use_cropping = 1;
            config.options.crop_left = 0;
            config.options.crop_top = top;
            config.options.crop_width = width;
            config.options.crop_height = rows;
        }
    }
    // The pixels live in config.output, which the decoder does not free;
    // this goes after the decoder (declared before it).
    const std::unique_ptr<WebPDecBuffer, FreeBuffer> output(&config.output);
    std::unique_ptr<WebPIDecoder, DeleteDecoder> decoder(WebPIDecode(nullptr, 0, &config));
    if (!decoder)
        input.Damaged();

    const double size = static_cast<double>(std::max<std::uint64_t>(1, input.Size()));
    const bool lossless = features.format == 2;  // libwebp's code for VP8L
    std::vector<std::uint8_t> chunk(kChunkBytes);
    std::uint64_t offset = 0;
    int delivered = 0;
    for (;;) {
        const std::size_t got = input.ReadAt(offset, chunk);
        if (got == 0)
            input.CutShort();
        offset += got;
        const VP8StatusCode status = WebPIAppend(decoder.get(), chunk.data(), got);
        if (status != VP8_STATUS_OK && status != VP8_STATUS_SUSPENDED)
            input.Damaged();
        int lastY = 0, outWidth = 0, outHeight = 0, stride = 0;
        const std::uint8_t* pixels =
            WebPIDecGetRGB(decoder.get(), &lastY, &outWidth, &outHeight, &stride);
        if (pixels) {
            if (outWidth != width || outHeight != rows || lastY > rows)
                input.Damaged();
            for (; delivered < lastY; ++delivered) {
                if (sink.WantsRow(top + delivered))
                    sink.Row(top + delivered,
                             pixels + static_cast<std::ptrdiff_t>(delivered) * stride);
            }
        }
        // libwebp's incremental decoder goes on past a crop's last row to the
        // end of the lossy data: stop once every row is in.
        if (status == VP8_STATUS_OK || delivered == rows)
            break;
        if (lossless && chunk.size() < kLargestLosslessChunk)
            chunk.resize(chunk.size() * 2);
        input.Progress(static_cast<double>(offset) / size);
    }
    // The rest of the file after a crop's last row is not decoded, but its
    // length was checked against the RIFF header.
    if (delivered != rows)
        input.Damaged();
}

}  // namespace tamvero
