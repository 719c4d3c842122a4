// Import of a 112 x 64 area from generated BMPs: our reader against Qt's
// image reader and ImageMagick's convert doing the nearest job (load, crop to
// 112 x 64, save). Time is wall-clock; memory is the peak above what was in
// use before the call (heap and resident set for the in-process readers, the
// child's peak resident set for convert). See bench/README.md.

#include "BmpFiles.h"
#include "BmpReader.h"
#include "ChildRun.h"
#include "MemoryUse.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QImageIOHandler>
#include <QImageReader>
#include <QPoint>
#include <QRect>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using tamvero::bench::BmpFile;
using tamvero::bench::BmpKind;

constexpr int kAreaWidth = 112;
constexpr int kAreaHeight = 64;

std::string Label(const BmpFile& file)
{
    return std::string(file.kind == BmpKind::Rgb24 ? "rgb24" : "rle8") + "_" +
           std::to_string(file.width) + "x" + std::to_string(file.height);
}

void SetMemoryCounters(benchmark::State& state, const tamvero::bench::PeakMemory& peak)
{
    using benchmark::Counter;
    if (peak.heapBytes >= 0)
        state.counters["heap_peak"] = Counter(static_cast<double>(peak.heapBytes),
                                              Counter::kDefaults, Counter::OneK::kIs1024);
    if (peak.rssBytes >= 0)
        state.counters["rss_peak"] =
            Counter(static_cast<double>(peak.rssBytes), Counter::kDefaults, Counter::OneK::kIs1024);
}

// --- Our reader ------------------------------------------------------------

void BM_ReadBmpArea(benchmark::State& state, const BmpFile& file)
{
    const std::string path = file.path.string();
    try {
        tamvero::ReadBmpArea(path, kAreaWidth, kAreaHeight);  // warm-up
        std::optional<tamvero::bench::PeakMemory> peak;
        {
            const tamvero::bench::MemoryMeter meter;
            const tamvero::BmpArea area = tamvero::ReadBmpArea(path, kAreaWidth, kAreaHeight);
            peak = meter.Peak();
            if (area.black != tamvero::bench::ExpectedArea(file, kAreaWidth, kAreaHeight)) {
                state.SkipWithError("ReadBmpArea's area differs from the generated picture");
                return;
            }
        }
        for (auto _ : state) {
            tamvero::BmpArea area = tamvero::ReadBmpArea(path, kAreaWidth, kAreaHeight);
            benchmark::DoNotOptimize(area.black.data());
        }
        SetMemoryCounters(state, *peak);
    } catch (const tamvero::PictureError& error) {
        state.SkipWithError(error.what());
    }
}

// --- Qt --------------------------------------------------------------------

// Reads the file with a clip rectangle of the area and classifies its pixels
// as the import does. Returns nothing when Qt cannot read it.
std::optional<std::vector<unsigned char>> QtArea(const QString& path)
{
    QImageReader reader(path);
    // Qt fills a clip rectangle's part outside the picture with 0, which
    // would read as black; the import's area stops at the picture's edge.
    const QRect clip =
        QRect(0, 0, kAreaWidth, kAreaHeight).intersected(QRect(QPoint(0, 0), reader.size()));
    reader.setClipRect(clip);
    const QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    std::vector<unsigned char> black(static_cast<std::size_t>(kAreaWidth) * kAreaHeight, 0);
    for (int y = 0; y < std::min(clip.height(), image.height()); ++y) {
        for (int x = 0; x < std::min(clip.width(), image.width()); ++x)
            black[static_cast<std::size_t>(y * kAreaWidth + x)] =
                (image.pixel(x, y) & 0xFFFFFFu) == 0 ? 1 : 0;
    }
    return black;
}

void BM_QImageReader(benchmark::State& state, const BmpFile& file)
{
    const QString path = QString::fromStdString(file.path.string());
    QtArea(path);  // warm-up
    std::optional<tamvero::bench::PeakMemory> peak;
    {
        const tamvero::bench::MemoryMeter meter;
        const auto area = QtArea(path);
        peak = meter.Peak();
        if (!area) {
            state.SkipWithError("QImageReader cannot read the file");
            return;
        }
        if (*area != tamvero::bench::ExpectedArea(file, kAreaWidth, kAreaHeight)) {
            state.SkipWithError("QImageReader's area differs from the generated picture");
            return;
        }
    }
    for (auto _ : state) {
        auto area = QtArea(path);
        benchmark::DoNotOptimize(area);
    }
    SetMemoryCounters(state, *peak);
}

// --- ImageMagick -----------------------------------------------------------

// TAMVERO_CONVERT names the program; otherwise the first convert on PATH.
std::optional<std::string> FindConvert()
{
    if (const char* chosen = std::getenv("TAMVERO_CONVERT"); chosen && *chosen)
        return std::string(chosen);
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "";
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        const fs::path candidate = fs::path(std::string(rest.substr(0, colon))) / "convert";
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
        rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
    }
    return std::nullopt;
}

void BM_ImageMagick(benchmark::State& state, const BmpFile& file,
                    const std::optional<std::string>& convert)
{
    if (!convert) {
        state.SkipWithError(
            "ImageMagick's convert not found on PATH (set TAMVERO_CONVERT): row skipped");
        return;
    }
    // The nearest job to an import: load, crop to the area, save.
    const std::string crop =
        std::to_string(kAreaWidth) + "x" + std::to_string(kAreaHeight) + "+0+0";
    const fs::path out = file.path.parent_path() / ("crop-" + Label(file) + ".bmp");
    std::int64_t peakRss = 0;
    for (auto _ : state) {
        const tamvero::bench::ChildResult run = tamvero::bench::RunChild(
            {*convert, file.path.string(), "-crop", crop, "+repage", out.string()});
        if (!run.ok) {
            state.SkipWithError(run.error.c_str());
            break;
        }
        state.SetIterationTime(run.seconds);
        peakRss = std::max(peakRss, run.peakRssBytes);
    }
    state.counters["child_rss_peak"] =
        benchmark::Counter(static_cast<double>(peakRss), benchmark::Counter::kDefaults,
                           benchmark::Counter::OneK::kIs1024);
}

// --- Goals -----------------------------------------------------------------

// Passes every row to the console and keeps, for the summary of the goals,
// each benchmark's median over repetitions, or its fastest run without them.
class GoalReporter : public benchmark::ConsoleReporter {
public:
    explicit GoalReporter(OutputOptions options)
        : ConsoleReporter(options)
    {
    }

    struct Row {
        double seconds = 0;
        bool median = false;
        std::map<std::string, double> counters;
    };

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.error_occurred || run.iterations == 0 ||
                (run.run_type != Run::RT_Iteration && !median))
                continue;
            // The name as registered, without the "/real_time" suffix.
            auto [it, added] = rows_.try_emplace(run.run_name.function_name);
            Row& row = it->second;
            const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
            if (median || (!row.median && (added || seconds < row.seconds))) {
                row.seconds = seconds;
                row.median = median;
                for (const auto& [name, counter] : run.counters)
                    row.counters[name] = counter.value;
            }
        }
    }

    const Row* Find(const std::string& name) const
    {
        const auto it = rows_.find(name);
        return it == rows_.end() ? nullptr : &it->second;
    }

private:
    std::map<std::string, Row> rows_;
};

void PrintGoals(const GoalReporter& reporter, const BmpFile& small, const BmpFile& large)
{
    const std::string smallName = "ReadBmpArea/" + Label(small);
    const std::string largeName = "ReadBmpArea/" + Label(large);
    const GoalReporter::Row* ours = reporter.Find(largeName);
    const GoalReporter::Row* oursSmall = reporter.Find(smallName);
    std::printf("\nGoals at %s:\n", Label(large).c_str());
    if (!ours) {
        std::printf("  %s did not run\n", largeName.c_str());
        return;
    }
    for (const std::string other : {"QImageReader", "ImageMagick"}) {
        const GoalReporter::Row* row = reporter.Find(other + "/" + Label(large));
        if (!row) {
            std::printf("  %-12s not measured\n", other.c_str());
            continue;
        }
        const double ratio = row->seconds / ours->seconds;
        std::printf("  %-12s %.0fx slower than ReadBmpArea (goal: at least 100x) %s\n",
                    other.c_str(), ratio, ratio >= 100 ? "met" : "MISSED");
    }
    for (const char* counter : {"heap_peak", "rss_peak"}) {
        const auto it = ours->counters.find(counter);
        if (it == ours->counters.end())
            continue;
        const double kib = it->second / 1024;
        std::printf("  ReadBmpArea %-9s %.0f KiB (goal: under 2048 KiB) %s\n", counter, kib,
                    kib < 2048 ? "met" : "MISSED");
    }
    if (oursSmall) {
        const double ratio = ours->seconds / oursSmall->seconds;
        std::printf("  ReadBmpArea %s / %s time: %.2fx (goal: within 2x) %s\n",
                    Label(large).c_str(), Label(small).c_str(), ratio,
                    ratio <= 2 ? "met" : "MISSED");
    }
}

struct OutputChoice {
    bool console = true;
    benchmark::ConsoleReporter::OutputOptions options = benchmark::ConsoleReporter::OO_None;
};

// Our console reporter replaces the library's, so it reads the two flags
// that shape the console output itself (before Initialize removes them).
OutputChoice ChooseOutput(int argc, char** argv)
{
    OutputChoice choice;
    bool colour = isatty(STDOUT_FILENO) != 0;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.starts_with("--benchmark_format="))
            choice.console = arg == "--benchmark_format=console";
        if (arg.starts_with("--benchmark_color="))
            colour = !(arg.ends_with("=false") || arg.ends_with("=no") || arg.ends_with("=0"));
    }
    if (colour)
        choice.options = benchmark::ConsoleReporter::OO_Color;
    return choice;
}

}  // namespace

int main(int argc, char** argv)
{
    tamvero::bench::StartLauncher();
    const OutputChoice output = ChooseOutput(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    // Qt refuses images above 128 MB by default; 8000 x 8000 at 32 bits is 244 MiB.
    QImageReader::setAllocationLimit(1024);

    std::string pattern = (fs::temp_directory_path() / "tamvero-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path folder = pattern;
    std::vector<BmpFile> files{
        {BmpKind::Rgb24, 100, 100, folder / "rgb24-100.bmp"},
        {BmpKind::Rgb24, 1000, 1000, folder / "rgb24-1000.bmp"},
        {BmpKind::Rgb24, 8000, 8000, folder / "rgb24-8000.bmp"},
        {BmpKind::Rle8, 8000, 8000, folder / "rle8-8000.bmp"},
    };
    std::fprintf(stderr, "Writing the pictures into %s\n", folder.c_str());
    for (const BmpFile& file : files)
        tamvero::bench::WriteBmp(file);

    const std::optional<std::string> convert = FindConvert();
    benchmark::AddCustomContext("convert",
                                convert ? *convert : "not found: ImageMagick rows skipped");
    if (const std::int64_t floor = tamvero::bench::LauncherRssBytes(); floor >= 0)
        benchmark::AddCustomContext("child_rss_floor",
                                    std::to_string(floor / 1024) +
                                        " KiB (the launcher's size; a smaller peak reads as this)");
    {
        QImageReader probe(QString::fromStdString(files.front().path.string()));
        benchmark::AddCustomContext(
            "qt_bmp_clip_rect",
            probe.supportsOption(QImageIOHandler::ClipRect)
                ? "read by the BMP plugin"
                : "not supported by the BMP plugin: QImageReader reads the whole "
                  "picture, then copies the rectangle");
    }
    benchmark::AddCustomContext("memory",
                                tamvero::bench::HeapCounting()
                                    ? "heap_peak: malloc family replaced; rss_peak: VmHWM reset"
                                    : "rss_peak only (VmHWM reset); heap not counted here");

    for (const BmpFile& file : files) {
        benchmark::RegisterBenchmark(("ReadBmpArea/" + Label(file)).c_str(),
                                     [&file](benchmark::State& s) { BM_ReadBmpArea(s, file); })
            ->UseRealTime()
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("QImageReader/" + Label(file)).c_str(),
                                     [&file](benchmark::State& s) { BM_QImageReader(s, file); })
            ->UseRealTime()
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(
            ("ImageMagick/" + Label(file)).c_str(),
            [&file, &convert](benchmark::State& s) { BM_ImageMagick(s, file, convert); })
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
    }

    if (output.console) {
        GoalReporter reporter(output.options);
        benchmark::RunSpecifiedBenchmarks(&reporter);
        PrintGoals(reporter, files[0], files[2]);
    } else {
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();

    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return 0;
}
