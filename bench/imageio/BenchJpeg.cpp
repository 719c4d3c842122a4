// A 6000 x 4000 JPEG to Import picture's first preview: decoded for the
// wallpaper page (112 x 64, "Fill", and "Actual size", which needs the full
// size but only the top rows) and scaled onto it, as the editor's panel and
// the converter do. Baseline and progressive, 4:2:0 and 4:4:4,
// beside djpeg -scale 1/8 (the full decode of every scan, as a child
// process) for scale. The pictures are written at the start by cjpeg from
// a fixed pattern into a folder of their own under $TMPDIR, removed at the
// end.
//
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAMVERO_BENCH=ON
//   cmake --build build-bench --target bench_jpeg
//   build-bench/bench/imageio/bench_jpeg --benchmark_repetitions=5
//     --benchmark_report_aggregates_only=true   (one command line)
#include "MemoryUse.h"
#include "PictureDecoder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

struct JpegFile {
    const char* name;
    const char* cjpegOptions;
    fs::path path;
};

std::vector<JpegFile>& Files()
{
    static std::vector<JpegFile> files = {
        {"baseline_420", "-sample 2x2", {}},
        {"progressive_420", "-progressive -sample 2x2", {}},
        {"progressive_444", "-progressive -sample 1x1", {}},
    };
    return files;
}

fs::path Folder()
{
    static const fs::path folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        fs::path path = fs::path(tmp && *tmp ? tmp : "/tmp") /
                        ("tamvero-bench-jpeg-" + std::to_string(std::random_device{}()));
        fs::create_directories(path);
        return path;
    }();
    return folder;
}

// Smooth shapes with fine noise, so that the file is about as large as a
// photo's of this size at quality 90 (about 1 byte a pixel).
void WriteSource(const fs::path& path)
{
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << kWidth << " " << kHeight << "\n255\n";
    std::mt19937 random(7);
    std::vector<char> row(static_cast<std::size_t>(kWidth) * 3);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const double u = x / 400.0, v = y / 300.0;
            const int noise = static_cast<int>(random() % 24);
            const auto at = static_cast<std::size_t>(x) * 3;
            row[at] = static_cast<char>(static_cast<int>(110 + 90 * std::sin(u + v)) + noise);
            row[at + 1] = static_cast<char>(static_cast<int>(110 + 90 * std::cos(u * 1.7)) + noise);
            row[at + 2] = static_cast<char>(static_cast<int>(110 + 90 * std::sin(v * 2.3)) + noise);
        }
        out.write(row.data(), static_cast<std::streamsize>(row.size()));
    }
}

void WriteFiles()
{
    const fs::path source = Folder() / "source.ppm";
    WriteSource(source);
    for (JpegFile& file : Files()) {
        file.path = Folder() / (std::string(file.name) + ".jpg");
        const std::string command = std::string("cjpeg -quality 90 ") + file.cjpegOptions +
                                    " -outfile " + file.path.string() + " " + source.string();
        if (std::system(command.c_str()) != 0)
            file.path.clear();
    }
    fs::remove(source);
}

void BM_FirstPreview(benchmark::State& state, const JpegFile& file, tamvero::Fit fit)
{
    if (file.path.empty()) {
        state.SkipWithError("cjpeg (libjpeg-turbo-progs) not found");
        return;
    }
    const tamvero::Framing framing{fit};
    const auto preview = [&] {
        const tamvero::ReducedPicture reduced =
            tamvero::DecodeReduced(file.path.string(), 112, 64, framing);
        return tamvero::ScaleReduced(reduced, 112, 64, framing);
    };
    tamvero::bench::PeakMemory peak;
    {
        preview();  // warm the page cache
        const tamvero::bench::MemoryMeter meter;
        benchmark::DoNotOptimize(preview());
        peak = meter.Peak();
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(preview());
    state.counters["heap_peak"] =
        benchmark::Counter(static_cast<double>(peak.heapBytes), benchmark::Counter::kDefaults,
                           benchmark::Counter::kIs1024);
    state.counters["file_bytes"] = static_cast<double>(fs::file_size(file.path));
}

// djpeg -scale 1/8 to /dev/null: libjpeg-turbo's own tool, decoding every
// scan, as a whole process.
void BM_Djpeg(benchmark::State& state, const JpegFile& file)
{
    if (file.path.empty()) {
        state.SkipWithError("cjpeg (libjpeg-turbo-progs) not found");
        return;
    }
    const std::string command = "djpeg -scale 1/8 -outfile /dev/null " + file.path.string();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("djpeg failed");
            return;
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    WriteFiles();
    for (const JpegFile& file : Files()) {
        benchmark::RegisterBenchmark((std::string("FirstPreview/") + file.name).c_str(),
                                     BM_FirstPreview, file, tamvero::Fit::Fill)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("ActualSize/") + file.name).c_str(),
                                     BM_FirstPreview, file, tamvero::Fit::Actual)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("DjpegEighth/") + file.name).c_str(), BM_Djpeg,
                                     file)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(Folder());
    return 0;
}
