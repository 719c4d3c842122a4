// The window's speed: one painting mouse event through the zoomed view, a
// move of a shape's drag and a fill, a full repaint of the largest view, and
// start-up to the first painted window next to a minimal Qt window. Run offscreen, see bench/README.md:
//
//   QT_QPA_PLATFORM=offscreen build/bench/app/bench_window --benchmark_repetitions=5
//     --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
//
// After the table the program prints the goals and whether each was met,
// from the medians over the repetitions of each benchmark.

#include "Application.h"
#include "FirstPaint.h"
#include "RadioGroup.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Views.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPaintEvent>
#include <QTabWidget>
#include <QTest>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using tamvero::DocumentKind;

constexpr int kScreenPage = 2;  // oboi, 112 x 64 cells of 5 x 5: the largest view
constexpr int kColumns = 112;
constexpr int kRows = 64;

// Every run of each benchmark, by a short key, for the summary of goals.
// Google Benchmark first runs a benchmark with fewer iterations to find how
// many fill its minimum time; only the runs with the most iterations are the
// ones it reports (one per repetition).
struct RunTime {
    benchmark::IterationCount iterations;
    double seconds;
};

std::map<std::string, std::vector<RunTime>>& Runs()
{
    static std::map<std::string, std::vector<RunTime>> runs;
    return runs;
}

void Record(const benchmark::State& state, const std::string& key, double seconds)
{
    if (state.iterations() > 0 && !state.error_occurred())
        Runs()[key].push_back({state.iterations(), seconds});
}

// The median time per iteration over the reported runs; 0 when none.
double MedianSeconds(const std::string& key)
{
    const auto found = Runs().find(key);
    if (found == Runs().end() || found->second.empty())
        return 0;
    benchmark::IterationCount most = 0;
    for (const RunTime& run : found->second)
        most = std::max(most, run.iterations);
    std::vector<double> values;
    for (const RunTime& run : found->second)
        if (run.iterations == most)
            values.push_back(run.seconds / static_cast<double>(run.iterations));
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double Seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

// Counts the paint events of a widget and keeps the last one's region.
class PaintRecorder : public QObject {
public:
    explicit PaintRecorder(QWidget* widget)
        : QObject(widget)
    {
        widget->installEventFilter(this);
    }

    int paints = 0;
    QRegion lastRegion;

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            lastRegion = static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }
};

qint64 Area(const QRegion& region)
{
    qint64 area = 0;
    for (const QRect& rect : region)
        area += static_cast<qint64>(rect.width()) * rect.height();
    return area;
}

void ReportRegion(benchmark::State& state, const QRegion& region)
{
    const QRect bounds = region.boundingRect();
    state.counters["region_px"] = static_cast<double>(Area(region));
    state.counters["region_w"] = bounds.width();
    state.counters["region_h"] = bounds.height();
    state.counters["region_rects"] = region.rectCount();
}

// The editor as the user sees it after start-up, on the screen page, every
// paint of the first show done.
struct Editor {
    std::unique_ptr<TForm1> window;
    ZoomedView* view = nullptr;
    ActualSizeView* small = nullptr;

    Editor()
        : window(std::make_unique<TForm1>())
    {
        window->ShowCentred();
        if (!QTest::qWaitForWindowActive(window.get()))
            qWarning("the main window did not become active");
        window->findChild<QTabWidget*>(QStringLiteral("PageControl1"))
            ->setCurrentIndex(kScreenPage);
        view = window->findChild<ZoomedView*>(QStringLiteral("oboi"));
        small = window->findChild<ActualSizeView*>(QStringLiteral("oboismall"));
        QCoreApplication::processEvents();
    }

    QWindow* Handle() const { return window->windowHandle(); }
    // The centre of a cell, in the window's coordinates, where QTest sends it.
    QPoint InWindow(int cell) const
    {
        const QPoint inView((cell % kColumns) * tamvero::kZoom + 2,
                            (cell / kColumns) * tamvero::kZoom + 2);
        return view->mapTo(window.get(), inView);
    }
    void SelectColour(int item) const
    {
        window->findChild<RadioGroup*>(QStringLiteral("RadioGroup1"))->SetItemIndex(item);
    }
};

// One move with the left button held, through the window system as the tests
// send it, to the next cell: the view reports the cell, DrawCell paints it,
// and the repaint of that cell (and of the actual-size pixel) is processed
// before the event call returns. Every move changes a pixel: the colour flips
// after each pass over the page.
void BM_PaintingMove(benchmark::State& state)
{
    Editor editor;
    auto* viewPaints = new PaintRecorder(editor.view);
    auto* smallPaints = new PaintRecorder(editor.small);
    constexpr int kCells = kColumns * kRows;
    editor.SelectColour(0);
    QTest::mousePress(editor.Handle(), Qt::LeftButton, {}, editor.InWindow(0));
    const int paintsBefore = viewPaints->paints;
    const int smallBefore = smallPaints->paints;

    long long event = 1;
    const auto start = Clock::now();
    for (auto _ : state) {
        const int cell = static_cast<int>(event % kCells);
        if (cell == 0)
            editor.SelectColour(static_cast<int>((event / kCells) % 2));
        QTest::mouseMove(editor.Handle(), editor.InWindow(cell));
        ++event;
    }
    Record(state, "move", Seconds(Clock::now() - start));

    const long long last = event - 1;
    const bool black = (last / kCells) % 2 == 0;
    const int lastCell = static_cast<int>(last % kCells);
    QTest::mouseRelease(editor.Handle(), Qt::LeftButton, {}, editor.InWindow(lastCell));
    if (editor.window->Document(DocumentKind::Screen)
            .IsBlack(lastCell % kColumns, lastCell / kColumns) != black)
        state.SkipWithError("the last move did not paint its cell");
    else if (viewPaints->paints - paintsBefore != state.iterations())
        state.SkipWithError("not one repaint of the view per move");
    state.counters["view_paints_per_event"] =
        benchmark::Counter(viewPaints->paints - paintsBefore, benchmark::Counter::kAvgIterations);
    state.counters["small_paints_per_event"] =
        benchmark::Counter(smallPaints->paints - smallBefore, benchmark::Counter::kAvgIterations);
    ReportRegion(state, viewPaints->lastRegion);
}
BENCHMARK(BM_PaintingMove)->Unit(benchmark::kMicrosecond);

// A click on the next cell: the press paints and starts a stroke, the release
// ends it and makes it a step of the undo history. Time per click (two events).
void BM_PaintingClick(benchmark::State& state)
{
    Editor editor;
    auto* viewPaints = new PaintRecorder(editor.view);
    constexpr int kCells = kColumns * kRows;
    const int paintsBefore = viewPaints->paints;

    long long event = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        const int cell = static_cast<int>(event % kCells);
        if (cell == 0)
            editor.SelectColour(static_cast<int>((event / kCells) % 2));
        QTest::mouseClick(editor.Handle(), Qt::LeftButton, {}, editor.InWindow(cell));
        ++event;
    }
    Record(state, "click", Seconds(Clock::now() - start));

    if (viewPaints->paints - paintsBefore != state.iterations())
        state.SkipWithError("not one repaint of the view per click");
    ReportRegion(state, viewPaints->lastRegion);
}
BENCHMARK(BM_PaintingClick)->Unit(benchmark::kMicrosecond);

// One move of a Filled ellipse drag whose box spans the screen page: the
// ellipse's cells computed anew, the live outline's old and new cells
// repainted. The pointer alternates between two far corners, so each move
// changes most of the outline.
void BM_ShapeDragMove(benchmark::State& state)
{
    Editor editor;
    editor.window->findChild<QAction*>(QStringLiteral("FilledEllipse1"))->trigger();
    auto* viewPaints = new PaintRecorder(editor.view);
    QTest::mousePress(editor.Handle(), Qt::LeftButton, {}, editor.InWindow(0));
    const int paintsBefore = viewPaints->paints;
    const int corners[] = {kColumns * kRows - 1, kColumns * (kRows / 2) + kColumns / 2};

    long long event = 0;
    const auto start = Clock::now();
    for (auto _ : state)
        QTest::mouseMove(editor.Handle(), editor.InWindow(corners[event++ % 2]));
    Record(state, "shape_move", Seconds(Clock::now() - start));

    QTest::keyClick(editor.window.get(), Qt::Key_Escape);
    QTest::mouseRelease(editor.Handle(), Qt::LeftButton, {}, editor.InWindow(0));
    if (viewPaints->paints - paintsBefore < state.iterations())
        state.SkipWithError("a move did not repaint the outline");
    else if (editor.window->Document(DocumentKind::Screen).IsBlack(56, 32))
        state.SkipWithError("Escape left the ellipse drawn");
    ReportRegion(state, viewPaints->lastRegion);
}
BENCHMARK(BM_ShapeDragMove)->Unit(benchmark::kMicrosecond);

// A Fill click over the whole screen page, black with the left button and
// white with the right in turn: 7,168 pixels flooded, recorded as one undo
// step, and the view repainted.
void BM_FillClick(benchmark::State& state)
{
    Editor editor;
    editor.window->findChild<QAction*>(QStringLiteral("Fill1"))->trigger();
    long long event = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        const Qt::MouseButton button = event++ % 2 == 0 ? Qt::LeftButton : Qt::RightButton;
        QTest::mouseClick(editor.Handle(), button, {}, editor.InWindow(kColumns + 1));
    }
    Record(state, "fill", Seconds(Clock::now() - start));
    const bool black = event % 2 == 1;
    if (editor.window->Document(DocumentKind::Screen).IsBlack(111, 63) != black)
        state.SkipWithError("the last click did not fill the page");
}
BENCHMARK(BM_FillClick)->Unit(benchmark::kMicrosecond);

// A synchronous repaint of the whole screen view (560 x 320), painted and
// flushed to the window's backing store. Argument 0: a blank page; 1: a
// checkerboard, the most separate black runs a page can have.
void BM_FullRepaint(benchmark::State& state)
{
    Editor editor;
    if (state.range(0) == 1) {
        for (int y = 0; y < kRows; ++y)
            for (int x = y % 2; x < kColumns; x += 2)
                editor.window->DrawCell(DocumentKind::Screen, x, y, tamvero::Colour::Black);
        QCoreApplication::processEvents();
    }
    auto* viewPaints = new PaintRecorder(editor.view);

    const auto start = Clock::now();
    for (auto _ : state)
        editor.view->repaint();
    Record(state, "repaint" + std::to_string(state.range(0)), Seconds(Clock::now() - start));

    if (viewPaints->paints != state.iterations())
        state.SkipWithError("not one paint per repaint");
    ReportRegion(state, viewPaints->lastRegion);
}
BENCHMARK(BM_FullRepaint)->ArgName("checkerboard")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Start-up in this process, the QApplication already there: construct the
// window, show it, and run the event loop until its first paint pass is done.
// Destruction is not timed. `tamvero`: the editor as its program entry makes
// it; `minimal`: a main window holding one label.
void BM_StartupInProcess(benchmark::State& state, bool editor)
{
    double total = 0;
    for (auto _ : state) {
        bool painted = false;
        const auto start = Clock::now();
        std::unique_ptr<QMainWindow> window;
        if (editor) {
            auto form = std::make_unique<TForm1>();
            WhenFirstPainted(form.get(), [&painted] { painted = true; });
            form->ShowCentred();
            window = std::move(form);
        } else {
            window = std::make_unique<QMainWindow>();
            window->setCentralWidget(new QLabel(QStringLiteral("Hello"), window.get()));
            WhenFirstPainted(window.get(), [&painted] { painted = true; });
            window->show();
        }
        while (!painted)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double seconds = Seconds(Clock::now() - start);
        state.SetIterationTime(seconds);
        total += seconds;
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    Record(state, std::string("inprocess_") + (editor ? "tamvero" : "minimal"), total);
}
BENCHMARK_CAPTURE(BM_StartupInProcess, tamvero, true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StartupInProcess, minimal, false)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Start-up as a new process: from spawning the helper program until it says
// its window has been painted (one byte through a pipe). The helper's exit is
// waited for outside the timed part and reported as `exit_ms`, the whole
// life of the process.
void BM_StartupProcess(benchmark::State& state, bool editor)
{
    const std::string program = editor ? TAMVERO_FIRST_PAINT_EDITOR : TAMVERO_FIRST_PAINT_MINIMAL;
    constexpr int kChildFd = 3;
    double total = 0;
    double whole = 0;
    double cpu = 0;
    for (auto _ : state) {
        int pipeFds[2];
        if (pipe2(pipeFds, O_CLOEXEC) != 0) {
            state.SkipWithError("pipe failed");
            break;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], kChildFd);  // dup2 clears CLOEXEC
        // The offscreen platform warns on every window; a failing helper is
        // reported below, and can be run by hand to see why.
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        std::string fdArgument = std::to_string(kChildFd);
        char* arguments[] = {const_cast<char*>(program.c_str()), fdArgument.data(), nullptr};

        const auto start = Clock::now();
        pid_t child = 0;
        const int spawned =
            posix_spawn(&child, program.c_str(), &actions, nullptr, arguments, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(pipeFds[1]);
        if (spawned != 0) {
            close(pipeFds[0]);
            state.SkipWithError(("cannot start " + program).c_str());
            break;
        }
        double cpuSeconds = 0;
        auto* into = reinterpret_cast<char*>(&cpuSeconds);
        std::size_t got = 0;
        while (got < sizeof cpuSeconds) {
            const ssize_t n = read(pipeFds[0], into + got, sizeof cpuSeconds - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        const double seconds = Seconds(Clock::now() - start);
        close(pipeFds[0]);
        int status = 0;
        waitpid(child, &status, 0);
        const double life = Seconds(Clock::now() - start);
        if (got != sizeof cpuSeconds || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError(
                (program + " did not paint its window and exit cleanly; run it by hand").c_str());
            break;
        }
        state.SetIterationTime(seconds);
        total += seconds;
        whole += life;
        cpu += cpuSeconds;
    }
    Record(state, std::string("process_") + (editor ? "tamvero" : "minimal"), total);
    Record(state, std::string("cpu_") + (editor ? "tamvero" : "minimal"), cpu);
    state.counters["cpu_ms"] = benchmark::Counter(cpu * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["exit_ms"] = benchmark::Counter(whole * 1e3, benchmark::Counter::kAvgIterations);
}
BENCHMARK_CAPTURE(BM_StartupProcess, tamvero, true)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StartupProcess, minimal, false)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void PrintGoals()
{
    const auto met = [](bool yes) { return yes ? "met" : "NOT met"; };
    std::printf("\nGoals (medians over the reported runs):\n");
    if (const double move = MedianSeconds("move"); move > 0)
        std::printf("- one painting move under 0.2 ms: %s, %.1f us\n", met(move < 0.2e-3),
                    move * 1e6);
    const double editorCpu = MedianSeconds("cpu_tamvero");
    const double minimalCpu = MedianSeconds("cpu_minimal");
    if (editorCpu > 0 && minimalCpu > 0)
        std::printf("- CPU time of a process to its first paint, at most 1.3 times a minimal "
                    "window: %s, %.1f ms against %.1f ms, %.2f times\n",
                    met(editorCpu / minimalCpu <= 1.3), editorCpu * 1e3, minimalCpu * 1e3,
                    editorCpu / minimalCpu);
    const double editor = MedianSeconds("process_tamvero");
    const double minimal = MedianSeconds("process_minimal");
    if (editor > 0 && minimal > 0)
        std::printf("- for reference: wall time of a process to its first paint, %.1f ms against "
                    "%.1f ms, %.2f times\n",
                    editor * 1e3, minimal * 1e3, editor / minimal);
    const double editorHere = MedianSeconds("inprocess_tamvero");
    const double minimalHere = MedianSeconds("inprocess_minimal");
    if (editorHere > 0 && minimalHere > 0)
        std::printf(
            "- start-up in this process, for reference: %.2f ms against %.2f ms, %.1f times\n",
            editorHere * 1e3, minimalHere * 1e3, editorHere / minimalHere);
    if (const double shape = MedianSeconds("shape_move"); shape > 0)
        std::printf("- for reference: a move of a filled ellipse over the screen page %.1f us, "
                    "a fill of the whole page %.1f us\n",
                    shape * 1e6, MedianSeconds("fill") * 1e6);
    std::printf("The repaint region of one move is in BM_PaintingMove's region_* counters "
                "(one cell: 25 px in 1 rectangle at a device pixel ratio of 1).\n");
}

// The offscreen platform warns about every window it shows; let the rest through.
QtMessageHandler previousHandler = nullptr;

void QuietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message == QLatin1String("This plugin does not support propagateSizeHints()"))
        return;
    previousHandler(type, context, message);
}

}  // namespace

int main(int argc, char** argv)
{
    // The helpers inherit the platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    previousHandler = qInstallMessageHandler(QuietHandler);
    QApplication application(argc, argv);
    SetUpApplication();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintGoals();
    return 0;
}
