// libFuzzer target for the picture decoders (JPEG, GIF, WebP, TIFF, PNG and
// the BMP picture path, chosen by content as Import picture chooses). Each
// input is written to a file of its own ($TMPDIR/tamvero-fuzz-PID.pic,
// removed after each input, as libFuzzer may end without running exit
// handlers) and decoded for the wallpaper page with "Fill" (the
// reduced decode, a progressive JPEG's DC scans) and with "Actual size" (the
// full size, only the top rows). Besides the sanitizers' checks it holds the
// decoders to what their callers rely on: the only failure is a
// PictureError, and a decoded page has the page's size. The format
// libraries are Debian's, without coverage hooks; our decoders and the
// reducing sink have them. The seeds: the tiny files in picture-seeds/ (past
// faults among them, named for what they were) and the JPEG and GIF
// fixtures in tests/data/codecs/. To fuzz for longer:
//
//   cmake --preset fuzz && cmake --build --preset fuzz --target fuzz_picture_decoders
//   mkdir -p fuzz/picture-corpus
//   build-fuzz/fuzz/fuzz_picture_decoders -max_total_time=1800 -malloc_limit_mb=2300
//     -rss_limit_mb=4096 -timeout=60 -max_len=4096 fuzz/picture-corpus fuzz/picture-seeds
//
// The malloc limit sits above the 2 GiB of DCT coefficients a progressive
// JPEG may keep before it is refused as too large. A valid picture of
// hundreds of megapixels (a GIF's screen may declare one around a tiny
// frame) takes tens of seconds under the sanitizers: hence the timeout.

#include "PictureDecoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace {

const std::string& FilePath()
{
    static const std::string path = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string folder = tmp && *tmp ? tmp : "/tmp";
        return folder + "/tamvero-fuzz-" + std::to_string(::getpid()) + ".pic";
    }();
    return path;
}

void RemoveFile() { std::remove(FilePath().c_str()); }

void Check(tamvero::Fit fit)
{
    constexpr int kWidth = 112;
    constexpr int kHeight = 64;
    const tamvero::Framing framing{fit};
    try {
        const tamvero::ReducedPicture reduced =
            tamvero::DecodeReduced(FilePath(), kWidth, kHeight, framing);
        const tamvero::ScaledPicture page =
            tamvero::ScaleReduced(reduced, kWidth, kHeight, framing);
        if (page.width != kWidth || page.height != kHeight ||
            page.grey.size() != static_cast<std::size_t>(kWidth * kHeight)) {
            std::fprintf(stderr, "decoder fault: a page of %d x %d\n", page.width, page.height);
            std::abort();
        }
    } catch (const tamvero::PictureError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::FILE* file = std::fopen(FilePath().c_str(), "wb");
    if (!file)
        std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size)
        std::abort();
    std::fclose(file);
    Check(tamvero::Fit::Fill);
    Check(tamvero::Fit::Actual);
    RemoveFile();
    return 0;
}
