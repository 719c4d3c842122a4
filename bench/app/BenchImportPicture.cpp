// Import picture in the editor: a slider's move (dither the scaled page
// again, repaint the page and the handset), the repaint alone, and from a
// chosen 6000 x 4000 JPEG or 24-bit PNG to the first preview painted, next to
// ImageMagick's convert doing the whole job (read, resize to 112 x 64,
// Floyd-Steinberg, one-bit BMP). See bench/README.md.
//
//   QT_QPA_PLATFORM=offscreen build-bench/bench/app/bench_import_picture

#include "../picturefiles/ChildRun.h"
#include "ConvertPictureDialog.h"
#include "PhoneDocument.h"
#include "Views.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <cstdlib>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;
using tamvero::DocumentKind;

constexpr int kWidth = 6000, kHeight = 4000;

// A photo-like picture: light and shade, a disc, and sensor-like noise that
// keeps the PNG from compressing to nothing.
QImage Photo()
{
    QImage image(kWidth, kHeight, QImage::Format_RGB888);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, kWidth, kHeight);
    gradient.setColorAt(0, QColor(20, 30, 90));
    gradient.setColorAt(0.5, QColor(250, 230, 120));
    gradient.setColorAt(1, QColor(120, 20, 20));
    painter.fillRect(image.rect(), gradient);
    painter.setBrush(QColor(30, 30, 30));
    painter.drawEllipse(QRectF(kWidth * 0.2, kHeight * 0.2, kWidth * 0.4, kHeight * 0.5));
    painter.end();
    QRandomGenerator noise(7);
    for (int y = 0; y < kHeight; ++y) {
        uchar* line = image.scanLine(y);
        for (int i = 0; i < kWidth * 3; ++i)
            line[i] = static_cast<uchar>(
                std::clamp(line[i] + static_cast<int>(noise.bounded(9)) - 4, 0, 255));
    }
    return image;
}

struct Files {
    QTemporaryDir dir;
    QString jpeg, png;
    Files()
    {
        const QImage photo = Photo();
        jpeg = dir.filePath(QStringLiteral("photo.jpg"));
        png = dir.filePath(QStringLiteral("photo.png"));
        photo.save(jpeg, "jpeg", 90);
        photo.save(png, "png");
    }
};

Files& TheFiles()
{
    static Files files;
    return files;
}

// The screen page's zoomed view and actual-size image, painted as the window
// paints them.
struct Page {
    tamvero::PhoneDocument document{DocumentKind::Screen};
    QWidget window;
    DocumentView* view = new DocumentView(document, tamvero::kZoom, &window);  // as oboi paints
    ActualSizeView* small = new ActualSizeView(document, &window);

    Page()
    {
        small->move(0, 330);
        window.resize(600, 420);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qWarning("the page did not show");
    }
    void Show(const std::vector<std::uint8_t>& black)
    {
        document.AssignPixels(black);
        view->repaint();
        small->repaint();
    }
};

// The panel reads off the GUI thread: wait for its first result.
bool FirstResult(const ConvertPictureDialog& panel)
{
    return QTest::qWaitFor([&] { return panel.HasPicture(); }, 60000);
}

void BM_SliderMove(benchmark::State& state)
{
    Page page;
    ConvertPictureDialog panel(PictureLoader::FromFile(TheFiles().jpeg, 112, 64), 112, 64, nullptr);
    if (!FirstResult(panel))
        state.SkipWithError("no picture");
    QObject::connect(&panel, &ConvertPictureDialog::previewChanged,
                     [&] { page.Show(panel.Result()); });
    panel.show();
    auto* brightness = panel.findChild<QSlider*>(QStringLiteral("BrightnessSlider"));
    int step = 0;
    for (auto _ : state)
        QTest::keyClick(brightness, step++ % 2 ? Qt::Key_PageDown : Qt::Key_PageUp);
}
BENCHMARK(BM_SliderMove)->Unit(benchmark::kMicrosecond);

// From a key press on the brightness slider to the search's page on the
// page and the handset: the stand-in shows at once, the search's page when
// the panel's worker has it (the second preview of the move).
void BM_SliderMoveToBestPage(benchmark::State& state)
{
    Page page;
    ConvertPictureDialog panel(PictureLoader::FromFile(TheFiles().jpeg, 112, 64), 112, 64, nullptr);
    if (!FirstResult(panel))
        state.SkipWithError("no picture");
    int previews = 0;
    QObject::connect(&panel, &ConvertPictureDialog::previewChanged, [&] {
        ++previews;
        page.Show(panel.Result());
    });
    panel.show();
    auto* brightness = panel.findChild<QSlider*>(QStringLiteral("BrightnessSlider"));
    int step = 0;
    // The stand-in's preview comes within the press, the search's after it;
    // a search still running is dropped for the newer one, without a preview.
    const auto press = [&] {
        const int before = previews;
        QTest::keyClick(brightness, step++ % 2 ? Qt::Key_PageDown : Qt::Key_PageUp);
        while (previews < before + 2)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };
    press();  // past the first picture's search
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        press();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}
BENCHMARK(BM_SliderMoveToBestPage)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PreviewRepaint(benchmark::State& state)
{
    Page page;
    const ConvertPictureDialog panel(PictureLoader::FromFile(TheFiles().jpeg, 112, 64), 112, 64,
                                     nullptr);
    if (!FirstResult(panel))
        state.SkipWithError("no picture");
    page.document.AssignPixels(panel.Result());
    for (auto _ : state) {
        page.view->repaint();
        page.small->repaint();
    }
}
BENCHMARK(BM_PreviewRepaint)->Unit(benchmark::kMicrosecond);

// From the chosen file to the first preview painted: decode (a JPEG at an
// eighth) on the panel's thread, scale, dither, paint.
void BM_FirstPreview(benchmark::State& state, bool png)
{
    Page page;
    const QString file = png ? TheFiles().png : TheFiles().jpeg;
    for (auto _ : state) {
        auto panel = std::make_unique<ConvertPictureDialog>(PictureLoader::FromFile(file, 112, 64),
                                                            112, 64, nullptr);
        if (!FirstResult(*panel)) {
            state.SkipWithError("no picture");
            break;
        }
        page.Show(panel->Result());
        // Closing the panel waits for the best result still being searched:
        // not part of the first preview.
        state.PauseTiming();
        panel.reset();
        state.ResumeTiming();
    }
}
BENCHMARK_CAPTURE(BM_FirstPreview, jpeg, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FirstPreview, png, true)->Unit(benchmark::kMillisecond);

void BM_ImageMagick(benchmark::State& state, bool png)
{
    const char* named = std::getenv("TAMVERO_CONVERT");
    const std::string convert = named != nullptr ? named : "/usr/bin/convert";
    const QString file = png ? TheFiles().png : TheFiles().jpeg;
    const std::string out = QDir(TheFiles().dir.path()).filePath("im.bmp").toStdString();
    for (auto _ : state) {
        const tamvero::bench::ChildResult r =
            tamvero::bench::RunChild({convert, file.toStdString(), "-resize", "112x64", "-dither",
                                      "FloydSteinberg", "-monochrome", out});
        if (!r.ok) {
            state.SkipWithError(("ImageMagick's convert: " + r.error).c_str());
            break;
        }
        state.SetIterationTime(r.seconds);
    }
}
BENCHMARK_CAPTURE(BM_ImageMagick, jpeg, false)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ImageMagick, png, true)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    tamvero::bench::StartLauncher();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TheFiles();  // written before any timing
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
