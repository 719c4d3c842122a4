// WebP through libwebp's incremental decoder, rows handed on as they are
// decoded. libwebp decodes into an output buffer of the picture's full size
// (it has no row callback; WebP allows at most 16383 x 16383); the rows are
// passed on as each piece of the file adds some, never copied again.
#include "Decoders.h"

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include <webp/decode.h>

namespace tamvero {

namespace {

constexpr std::size_t kChunkBytes = 64 * 1024;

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
        input.NotAPicture();  // libwebp's still decoder refuses animations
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
    // The pixels live in config.output, which the decoder does not free;
    // this goes after the decoder (declared before it).
    const std::unique_ptr<WebPDecBuffer, FreeBuffer> output(&config.output);
    std::unique_ptr<WebPIDecoder, DeleteDecoder> decoder(WebPIDecode(nullptr, 0, &config));
    if (!decoder)
        input.Damaged();
    sink.Begin({features.width, features.height, alpha ? PixelFormat::Rgba : PixelFormat::Rgb,
                Orientation::Normal},
               1);

    const double size = static_cast<double>(std::max<std::uint64_t>(1, input.Size()));
    std::array<std::uint8_t, kChunkBytes> chunk{};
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
        int lastY = 0, width = 0, height = 0, stride = 0;
        const std::uint8_t* pixels =
            WebPIDecGetRGB(decoder.get(), &lastY, &width, &height, &stride);
        if (pixels) {
            for (; delivered < lastY; ++delivered) {
                if (sink.WantsRow(delivered))
                    sink.Row(delivered, pixels + static_cast<std::ptrdiff_t>(delivered) * stride);
            }
        }
        if (status == VP8_STATUS_OK)
            break;
        input.Progress(static_cast<double>(offset) / size);
    }
    if (delivered != features.height)
        input.Damaged();
}

}  // namespace tamvero
