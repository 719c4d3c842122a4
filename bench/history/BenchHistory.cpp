// The undo history's memory: a step keeps only the pixels it flipped, so
// 10,000 steps on the screen page (the largest) must stay far below 50 MB.
// Each step here is one painted cell, made through the window's DrawCell as a
// press does; every step costs the same whatever it changed.
//
//   QT_QPA_PLATFORM=offscreen build/bench/history/bench_history

#include "Application.h"
#include "MemoryUse.h"
#include "Unit1.h"

#include <QApplication>
#include <QUndoStack>

#include <benchmark/benchmark.h>

namespace {

void BM_TenThousandScreenSteps(benchmark::State& state)
{
    constexpr int kSteps = 10000;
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
        if (window.History(tamvero::DocumentKind::Screen)->count() != kSteps)
            state.SkipWithError("not every call became a step");
        state.counters["steps"] = kSteps;
        state.counters["heap_MB"] = static_cast<double>(peak.heapBytes) / 1e6;
        state.counters["heap_bytes_per_step"] = static_cast<double>(peak.heapBytes) / kSteps;
        state.counters["rss_MB"] = static_cast<double>(peak.rssBytes) / 1e6;
    }
}
BENCHMARK(BM_TenThousandScreenSteps)->Iterations(1)->Unit(benchmark::kMillisecond);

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
