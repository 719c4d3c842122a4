// libFuzzer target for the one-bit formats' readers. The first byte picks
// the format, the rest is the file. Besides the sanitizers' checks it holds
// the readers to what Open relies on:
//  - the only failure is a PictureError of the format's own kind
//    (anything else escapes and libFuzzer reports it);
//  - a picture read has its size's pixels, each 0 or 1, and at least one frame;
//  - written again in its own format and read back, it has the same pixels.

#include "OneBitFormats.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <span>

namespace {

[[noreturn]] void Fail(const char* what, tamvero::OneBitFormat format)
{
    std::fprintf(stderr, "%s reader fault: %s\n", tamvero::FormatName(format), what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    constexpr auto kCount = std::size(tamvero::kAllOneBitFormats);
    const tamvero::OneBitFormat format = tamvero::kAllOneBitFormats[data[0] % kCount];
    const std::span<const std::uint8_t> bytes(data + 1, size - 1);
    tamvero::OneBitPicture picture;
    try {
        picture = tamvero::DecodeOneBit(format, bytes, "fuzz");
    } catch (const tamvero::PictureError& error) {
        if (error.fault() != tamvero::Fault::PictureNotValid || error.subject() != "fuzz")
            Fail("a failure of another kind", format);
        return 0;
    }
    if (picture.width < 1 || picture.height < 1 || picture.frames < 1 ||
        picture.black.size() !=
            static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height))
        Fail("a picture of the wrong size", format);
    for (const std::uint8_t b : picture.black)
        if (b > 1)
            Fail("a pixel neither 0 nor 1", format);
    // Writing NSL keeps 84 x 48 only; the byte-sized formats keep 255 at most.
    if (format == tamvero::OneBitFormat::Nsl || picture.width > 255 || picture.height > 255)
        return 0;
    tamvero::OneBitFields fields;
    fields.text = picture.text;
    fields.nlmType = picture.nlmType;
    fields.network = picture.network;
    const std::vector<std::uint8_t> again =
        tamvero::EncodeOneBit(format, picture.width, picture.height, picture.black, fields);
    if (tamvero::DecodeOneBit(format, again, "again").black != picture.black)
        Fail("pixels changed when written and read again", format);
    return 0;
}
