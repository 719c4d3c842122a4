// The undo history's memory: a step keeps only the pixels it flipped, and a
// page keeps at most 1,000 steps (the oldest go first). 1,000 calls on the
// screen page (the largest) fill its history; 10,000 show that it then stops
// growing. Each step here is one painted cell, made through the window's
// DrawCell as a press does; every step costs the same whatever it changed.
//
//   QT_QPA_PLATFORM=offscreen build/bench/history/bench_history

#include "Application.h"
#include "MemoryUse.h"
#include "Unit1.h"

#include <QApplication>
#include <QUndoStack>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

// As many steps as a page keeps (kUndoLimit in Unit1.cpp).
constexpr int kKeptSteps = 1000;

void BM_ScreenSteps(benchmark::State& state)
{
    const int kSteps = static_cast<int>(state.range(0));
    for (auto _ : state) {
        TForm1 window;
        tamvero::bench::MemoryMeter meter;
        for (int i = 0; i < kSteps; ++i) {
            const int cell = i % (112 * 64);
            // Alternate colours per pass, so that every call changes a pixel.
            const auto colour =
                (i / (112 * 64)) % 2 == 0 ? tamvero::Colour::Black : tamvero::Colour::White;
            window.DrawCell(tamvero::DocumentKind::Screen, cell % 112, cell / 112, colour);
        }
        const tamvero::bench::PeakMemory peak = meter.Peak();
        const int kept = std::min(kSteps, kKeptSteps);
        if (window.History(tamvero::DocumentKind::Screen)->count() != kept)
            state.SkipWithError("the history does not keep the steps it should");
        state.counters["calls"] = kSteps;
        state.counters["steps_kept"] = kept;
        state.counters["heap_MB"] = static_cast<double>(peak.heapBytes) / 1e6;
        state.counters["heap_bytes_per_kept_step"] = static_cast<double>(peak.heapBytes) / kept;
        state.counters["rss_MB"] = static_cast<double>(peak.rssBytes) / 1e6;
    }
}
BENCHMARK(BM_ScreenSteps)
    ->Arg(kKeptSteps)
    ->Arg(10 * kKeptSteps)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    SetUpApplication();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
