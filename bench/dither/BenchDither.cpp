// Import picture's GUI-free steps: dithering the screen page (112 x 64) from
// an already scaled picture, which a slider's move repeats, and scaling a
// picture onto the page, which a new picture or fit needs. See
// bench/README.md.

#include "Dither.h"
#include "ScaleToArea.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

namespace {

using namespace tamvero;

constexpr int kPageWidth = 112;
constexpr int kPageHeight = 64;

// Something like a photo: smooth light and shade with fine texture, in colour.
PixelBuffer Photo(int width, int height)
{
    PixelBuffer picture{width, height, PixelFormat::Rgb, {}};
    picture.bytes.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    std::uint32_t noise = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            noise = noise * 1103515245u + 12345u;
            const double u = static_cast<double>(x) / width, v = static_cast<double>(y) / height;
            const double shade = 0.5 + 0.35 * std::sin(6 * u) * std::cos(4 * v);
            const int texture = static_cast<int>(noise >> 27) - 16;
            for (double channel : {shade, shade * 0.8 + 0.1, 1 - shade}) {
                const long level = std::lround(channel * 255) + texture;
                picture.bytes.push_back(static_cast<std::uint8_t>(std::clamp(level, 0L, 255L)));
            }
        }
    return picture;
}

void BM_Dither(benchmark::State& state)
{
    const ScaledPicture page = ScaleToArea(Photo(750, 500), kPageWidth, kPageHeight, Fit::Inside);
    OneBitOptions options;
    options.method = static_cast<DitherMethod>(state.range(0));
    int step = 0;
    for (auto _ : state) {
        options.brightness = step++ % 21 - 10;  // as a slider moves
        benchmark::DoNotOptimize(Dither(page, options));
    }
}
BENCHMARK(BM_Dither)
    ->ArgName("method")
    ->Arg(static_cast<int>(DitherMethod::Threshold))
    ->Arg(static_cast<int>(DitherMethod::FloydSteinberg))
    ->Arg(static_cast<int>(DitherMethod::Atkinson))
    ->Arg(static_cast<int>(DitherMethod::Ordered))
    ->Unit(benchmark::kMicrosecond);

// The tone-and-detail search on a page of each size the photos go to, at
// three details: the panel's stand-in is shown meanwhile.
void BM_BestPage(benchmark::State& state)
{
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const ScaledPicture page = ScaleToArea(Photo(750, 500), w, h, Fit::Fill);
    OneBitOptions options;
    options.method = DitherMethod::Best;
    options.detail = static_cast<int>(state.range(2));
    if (ChosenMethod(page, options) != DitherMethod::Best)
        state.SkipWithError("the picture was taken for a drawing");
    for (auto _ : state)
        benchmark::DoNotOptimize(Dither(page, options));
}
BENCHMARK(BM_BestPage)
    ->ArgNames({"w", "h", "detail"})
    ->Args({112, 64, 0})
    ->Args({112, 64, kDefaultDetail})
    ->Args({112, 64, kDetailLimit})
    ->Args({72, 28, kDefaultDetail})
    ->Unit(benchmark::kMillisecond);

// From the size a 6000 x 4000 JPEG is decoded at (an eighth), and from the
// full size, as a PNG of that size is.
void BM_ScaleToArea(benchmark::State& state)
{
    const PixelBuffer picture =
        Photo(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state)
        benchmark::DoNotOptimize(ScaleToArea(picture, kPageWidth, kPageHeight, Fit::Inside));
}
BENCHMARK(BM_ScaleToArea)
    ->ArgNames({"w", "h"})
    ->Args({750, 500})
    ->Args({6000, 4000})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
