// tamvero-convert as a whole process, each job paired in one run with what
// it is measured against:
//   an 8000 x 8000 24-bit BMP to the wallpaper (its top-left 112 x 64 by the
//     exact-black rule) against ImageMagick, Qt's reader and Pillow doing the
//     nearest job (load, keep the top-left 112 x 64, save);
//   a 6000 x 4000 PNG photo to the wallpaper (--fit fill) against libpng
//     reading its rows and nothing else;
//   a 15000 x 15000 PNG to the wallpaper.
// Time is wall-clock from spawn to reap; child_rss_peak the child's peak
// resident set (ChildRun.h). The pictures are written at the start into a
// folder under $TMPDIR that is removed at the end.
#include "BmpFiles.h"
#include "ChildRun.h"
#include "PngWriter.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

fs::path gFolder;

// A photo-like RGB picture: smooth gradients with a little noise, written
// by libpng at its default compression and filters.
void WritePhotoPng(const fs::path& path, int width, int height)
{
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)))
        throw std::runtime_error("libpng failed writing " + path.string());
    png_init_io(png, out);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<std::size_t>(width) * 3);
    std::uint32_t noise = 12345;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const int n = static_cast<int>(noise >> 28) - 8;
            const auto at = static_cast<std::size_t>(x) * 3;
            row[at] = static_cast<png_byte>(std::clamp(x * 255 / width + n, 0, 255));
            row[at + 1] = static_cast<png_byte>(std::clamp(y * 255 / height + n, 0, 255));
            row[at + 2] =
                static_cast<png_byte>(std::clamp((x + y) * 255 / (width + height) - n, 0, 255));
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
}

std::optional<std::string> OnPath(const char* name)
{
    const char* path = std::getenv("PATH");
    std::string rest = path ? path : "";
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        const fs::path candidate = fs::path(rest.substr(0, colon)) / name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
        rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
    }
    return std::nullopt;
}

void RunJob(benchmark::State& state, const std::vector<std::string>& args)
{
    std::int64_t peakRss = 0;
    for (auto _ : state) {
        const tamvero::bench::ChildResult run = tamvero::bench::RunChild(args);
        if (!run.ok) {
            state.SkipWithError(run.error.c_str());
            return;
        }
        state.SetIterationTime(run.seconds);
        peakRss = std::max(peakRss, run.peakRssBytes);
    }
    state.counters["child_rss_peak"] =
        benchmark::Counter(static_cast<double>(peakRss), benchmark::Counter::kDefaults,
                           benchmark::Counter::OneK::kIs1024);
}

std::string In(const char* name) { return (gFolder / name).string(); }

void Register(const std::string& name, std::vector<std::string> args, int iterations)
{
    benchmark::RegisterBenchmark(name.c_str(),
                                 [args](benchmark::State& state) { RunJob(state, args); })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(iterations);
}

}  // namespace

int main(int argc, char** argv)
{
    tamvero::bench::StartLauncher();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::string pattern = (fs::temp_directory_path() / "tamvero-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    gFolder = pattern;
    std::fprintf(stderr, "Writing the pictures into %s\n", gFolder.c_str());
    tamvero::bench::WriteBmp({tamvero::bench::BmpKind::Rgb24, 8000, 8000, gFolder / "big.bmp"});
    WritePhotoPng(gFolder / "photo.png", 6000, 4000);
    pngtest::WriteFlatGrey((gFolder / "huge.png").string(), 15000, 90, 6);

    const std::string convert = TAMVERO_CONVERT_EXE;
    Register("Bmp8000/tamvero-convert", {convert, "screen", In("big.bmp"), In("out.scr")}, 50);
    if (const auto magick = OnPath("convert"))
        Register("Bmp8000/ImageMagick",
                 {*magick, In("big.bmp"), "-crop", "112x64+0+0", "+repage", In("im.bmp")}, 3);
#ifdef TAMVERO_QT_AREA_EXE
    Register("Bmp8000/QtReader", {TAMVERO_QT_AREA_EXE, In("big.bmp"), In("qt.bmp")}, 3);
#endif
    // Debian's python3 has Pillow (python3-pil); another one on PATH may not.
    const std::optional<std::string> python = ::access("/usr/bin/python3", X_OK) == 0
                                                  ? std::optional<std::string>("/usr/bin/python3")
                                                  : OnPath("python3");
    if (python)
        Register("Bmp8000/Pillow",
                 {*python, "-c",
                  "import sys; from PIL import Image; "
                  "Image.open(sys.argv[1]).crop((0, 0, 112, 64)).save(sys.argv[2])",
                  In("big.bmp"), In("pil.bmp")},
                 3);
    // Floyd-Steinberg, so that the figure is the decoding's and not a
    // slower method's search.
    Register("Png6000/tamvero-convert",
             {convert, "--fit", "fill", "--dither", "floyd-steinberg", "screen", In("photo.png"),
              In("photo.scr")},
             5);
    Register("Png6000/libpng-rows", {TAMVERO_PNG_ROWS_EXE, In("photo.png")}, 5);
    Register("Png15000/tamvero-convert",
             {convert, "--fit", "inside", "--dither", "floyd-steinberg", "screen", In("huge.png"),
              In("huge.scr")},
             2);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(gFolder);
    return 0;
}
