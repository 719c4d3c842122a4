// The Convert picture panel on its own, with a picture source the test
// holds back: a read runs off the GUI thread, shows its progress after a
// moment, never shows a half-made picture, stops on Escape; the picture is
// re-fitted, moved and zoomed from what was read, and read again only for a
// zoom that needs more detail; the keys and the pad move it. The search of
// "Best" hands over only its newest page, and closing the panel mid-read or
// mid-search stops the job and ends the panel's threads.

#include "ConvertPictureDialog.h"
#include "WindowDriver.h"

#include <QComboBox>
#include <QDir>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QPainter>
#include <QProxyStyle>
#include <QSignalSpy>
#include <QSlider>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

using tamvero::DecodeControl;
using tamvero::Framing;
using tamvero::ReducedPicture;
using namespace windowtest;

namespace {

constexpr int kWidth = 112;
constexpr int kHeight = 64;

// A source that counts its reads and holds every read after the first
// `free` ones until the test opens the gate. A held read looks at the
// cancel flag, as a decoder does at its next row, whenever the test wakes
// it: after opening the gate, or after an action that should cancel.
struct Gate {
    int free = 0;
    std::atomic<int> reads{0};
    std::atomic<bool> sawCancel{false};
    std::atomic<int> lastZoom{0};

    void Wake()
    {
        {
            const std::lock_guard lock(mutex_);
            ++wakes_;
        }
        woken_.notify_all();
    }
    void Open()
    {
        {
            const std::lock_guard lock(mutex_);
            open_ = true;
            ++wakes_;
        }
        woken_.notify_all();
    }
    // On the reading thread: until the gate opens or, woken, the read finds
    // itself cancelled. A mutex and a condition, not std::atomic::wait,
    // which under wine (MinGW's GCC 12) now and then slept through the
    // notify: the read held for ever hung the panel's end.
    void Hold(const std::atomic<bool>* cancel)
    {
        std::unique_lock lock(mutex_);
        int seen = wakes_;
        while (!open_) {
            if (cancel != nullptr && cancel->load()) {
                sawCancel = true;
                throw tamvero::DecodeCancelled();
            }
            woken_.wait(lock, [&] { return wakes_ != seen; });
            seen = wakes_;
        }
    }

private:
    std::mutex mutex_;
    std::condition_variable woken_;
    int wakes_ = 0;
    bool open_ = false;
};

ConvertPictureDialog::Source Held(const std::shared_ptr<Gate>& gate, const QImage& image)
{
    const ConvertPictureDialog::Source inner = PictureLoader::FromImage(image, kWidth, kHeight);
    return [gate, inner](const Framing& framing, const DecodeControl& control) {
        gate->lastZoom = framing.zoomPercent;
        if (++gate->reads > gate->free) {
            control.progress(0.5);
            gate->Hold(control.cancel);
        }
        return inner(framing, control);
    };
}

// Black left half, white right half, twice as wide as high, and 16 picture
// pixels to a page pixel under "Fit inside": a zoom in needs finer cells
// than the first read keeps.
QImage HalfBlack()
{
    QImage image(16 * kWidth, 8 * kWidth, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < image.height(); ++y)
        std::fill_n(reinterpret_cast<QRgb*>(image.scanLine(y)), image.width() / 2, 0xff000000u);
    return image;
}

// The columns of row `y` of a result that are black.
int BlackInRow(const std::vector<std::uint8_t>& result, int y)
{
    int count = 0;
    for (int x = 0; x < kWidth; ++x)
        count += result[static_cast<std::size_t>(y * kWidth + x)];
    return count;
}

// The first black column of row `y`, or -1.
int FirstBlack(const std::vector<std::uint8_t>& result, int y)
{
    for (int x = 0; x < kWidth; ++x)
        if (result[static_cast<std::size_t>(y * kWidth + x)] != 0)
            return x;
    return -1;
}

bool Settled(const ConvertPictureDialog& panel)
{
    return QTest::qWaitFor([&] { return panel.HasPicture() && !panel.Busy(); });
}

// A photo's tones and edges, the page's proportions: the search's page
// depends on Detail.
QImage Photo()
{
    QImage image(4 * kWidth, 4 * kHeight, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, image.width(), image.height());
    gradient.setColorAt(0, QColor(20, 30, 90));
    gradient.setColorAt(0.5, QColor(250, 230, 120));
    gradient.setColorAt(1, QColor(120, 20, 20));
    painter.fillRect(image.rect(), gradient);
    painter.setBrush(QColor(30, 30, 30));
    painter.drawEllipse(QRectF(90, 50, 180, 130));
    painter.setPen(QPen(QColor(240, 240, 240), 3));
    for (int x = 40; x < image.width(); x += 37)
        painter.drawLine(x, 20, x + 60, image.height() - 20);
    return image;
}

// The search can take a while on a slow machine; the test's own time limit
// is what ends a hang.
constexpr int kSearchWaitMs = 60'000;

// The note under the method; it says so while the search runs.
const QString kSearching = QStringLiteral("Refining...");

// The names of this process's threads, where the system tells them.
QStringList ThreadNames()
{
    QStringList names;
#ifdef Q_OS_LINUX
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly))
            names << QString::fromUtf8(comm.readAll()).trimmed();
    }
#endif
    return names;
}

}  // namespace

class PicturePanelTest : public QObject {
    Q_OBJECT
private slots:
    void slowReadShowsProgressNeverAHalfPicture();
    void escapeStopsTheRead_data();
    void escapeStopsTheRead();
    void refitsWithoutReadingAgain();
    void aChangeOfFitReadsNothing_data();
    void aChangeOfFitReadsNothing();
    void readsOnlyWhatIsStillWanted();
    void keysMoveAndZoomThePicture_data();
    void keysMoveAndZoomThePicture();
    void dragOnThePadMovesThePicture();
    void searchHandsOverOnlyTheNewestPage();
    void closingMidJobStopsIt_data();
    void closingMidJobStopsIt();
    void abandonStopsTheReadAtOnce_data();
    void abandonStopsTheReadAtOnce();
    void progressBarWidensNothing();
};

void PicturePanelTest::slowReadShowsProgressNeverAHalfPicture()
{
    auto gate = std::make_shared<Gate>();
    ConvertPictureDialog panel(Held(gate, HalfBlack()), kWidth, kHeight, nullptr);
    int previews = 0;
    connect(&panel, &ConvertPictureDialog::previewChanged, [&] { ++previews; });
    panel.show();
    auto* progress = Find<QProgressBar>(panel, QStringLiteral("ProgressBar"));
    QPushButton* ok =
        Find<QDialogButtonBox>(panel, QStringLiteral("Buttons"))->button(QDialogButtonBox::Ok);
    // The GUI thread runs on while the read waits: the bar comes up after a
    // moment, with the part done and the busy cursor.
    QVERIFY(QTest::qWaitFor([&] { return progress->isVisible(); }));
    QVERIFY(QTest::qWaitFor([&] { return progress->value() == 500; }));
    QVERIFY(QGuiApplication::overrideCursor() != nullptr);
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
    QVERIFY(!panel.HasPicture());
    QCOMPARE(previews, 0);
    QVERIFY(!ok->isEnabled());

    gate->Open();
    QVERIFY(Settled(panel));
    QCOMPARE(previews, 1);
    QVERIFY(ok->isEnabled());
    QVERIFY(QTest::qWaitFor([&] { return !progress->isVisible(); }));
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    // "Fit inside" of a 2:1 picture on a 112 x 64 page: 112 x 56 from row 4,
    // its left half black.
    QCOMPARE(BlackInRow(panel.Result(), 32), 56);
    QCOMPARE(BlackInRow(panel.Result(), 1), 0);
}

void PicturePanelTest::escapeStopsTheRead_data()
{
    QTest::addColumn<bool>("first");  // the first read, else a read for a zoom
    QTest::newRow("the first read closes the panel") << true;
    QTest::newRow("a read for a zoom keeps the picture shown") << false;
}

void PicturePanelTest::escapeStopsTheRead()
{
    QFETCH(bool, first);
    auto gate = std::make_shared<Gate>();
    gate->free = first ? 0 : 1;
    ConvertPictureDialog panel(Held(gate, HalfBlack()), kWidth, kHeight, nullptr);
    panel.show();
    auto* zoom = Find<QSlider>(panel, QStringLiteral("ZoomSlider"));
    std::vector<std::uint8_t> shown;
    if (!first) {
        QVERIFY(Settled(panel));
        shown = panel.Result();
        // Eight times larger needs finer cells than the first read kept.
        zoom->setValue(24);
        QVERIFY(QTest::qWaitFor([&] { return gate->reads == 2; }));
        QVERIFY(panel.Busy());
        QCOMPARE(gate->lastZoom.load(), 800);
        QVERIFY(panel.Result() == shown);  // the last result stays meanwhile
    }
    QTest::keyClick(&panel, Qt::Key_Escape);
    gate->Wake();
    QVERIFY(QTest::qWaitFor([&] { return !panel.Busy(); }));
    QVERIFY(gate->sawCancel);
    if (first) {
        QVERIFY(QTest::qWaitFor([&] { return !panel.isVisible(); }));
        QCOMPARE(panel.result(), int(QDialog::Rejected));
        QVERIFY(!panel.HasPicture());
        return;
    }
    QVERIFY(panel.isVisible());
    QVERIFY(panel.Result() == shown);
    QCOMPARE(panel.ShownFraming().zoomPercent, 100);
    QCOMPARE(zoom->value(), 0);  // the slider shows what is shown
    // A second Escape, with nothing running, closes the panel.
    QTest::keyClick(&panel, Qt::Key_Escape);
    QVERIFY(!panel.isVisible());
}

void PicturePanelTest::refitsWithoutReadingAgain()
{
    auto gate = std::make_shared<Gate>();
    gate->free = 1000;
    ConvertPictureDialog panel(Held(gate, HalfBlack()), kWidth, kHeight, nullptr);
    panel.show();
    QVERIFY(Settled(panel));
    QCOMPARE(gate->reads.load(), 1);
    // Moves of a few pixels, zooms out: from what was read.
    panel.MovePicture(5, -3);
    panel.ZoomPicture(-1);
    panel.ZoomPicture(-1);
    panel.MovePicture(-10, 6);
    QVERIFY(!panel.Busy());
    QCOMPARE(gate->reads.load(), 1);
    const Framing expected{tamvero::Fit::Inside, 84, -5, 3};  // 100 * 2^(-2/8) = 84.1
    QVERIFY(panel.ShownFraming() == expected);
    // Twice as large, from the fit's placement: read again, once.
    panel.ZoomPicture(10);
    QVERIFY(Settled(panel));
    QCOMPARE(gate->reads.load(), 2);
    QCOMPARE(panel.ShownFraming().zoomPercent, 200);
}

void PicturePanelTest::aChangeOfFitReadsNothing_data()
{
    QTest::addColumn<int>("zoomSteps");  // before the change, and back after it
    QTest::addColumn<int>("fitIndex");   // Fit inside, Fill, Stretch, Actual size
    QTest::addColumn<int>("reads");
    QTest::addColumn<int>("blackInMiddleRow");
    // The picture's left half is black: 1792 x 896 filled onto 112 x 64
    // shows columns 112 to 1680 at 14 a page pixel, 56 of them black;
    // stretched, 16 a page pixel, 56 black; Actual size shows its top left
    // corner, all black.
    QTest::newRow("Fill") << 0 << 1 << 1 << 56;
    QTest::newRow("Stretch") << 0 << 2 << 1 << 56;
    // Fill chosen at half the size, then back to the fit's size.
    QTest::newRow("Fill, zoomed out") << -8 << 1 << 1 << 56;
    // Four times larger reads finer cells; back at the fit's size the
    // first read serves again, for another fit too.
    QTest::newRow("Stretch after a zoom in and back") << 16 << 2 << 2 << 56;
    QTest::newRow("Actual size needs every pixel") << 0 << 3 << 2 << 112;
}

void PicturePanelTest::aChangeOfFitReadsNothing()
{
    QFETCH(int, zoomSteps);
    QFETCH(int, fitIndex);
    QFETCH(int, reads);
    QFETCH(int, blackInMiddleRow);
    auto gate = std::make_shared<Gate>();
    gate->free = 1000;
    ConvertPictureDialog panel(Held(gate, HalfBlack()), kWidth, kHeight, nullptr);
    panel.show();
    QVERIFY(Settled(panel));
    if (zoomSteps > 0) {  // a zoom in, read, and back
        panel.ZoomPicture(zoomSteps);
        QVERIFY(Settled(panel));
        QCOMPARE(panel.ShownFraming().zoomPercent, 400);
        panel.ZoomPicture(-zoomSteps);
    } else if (zoomSteps < 0) {
        panel.ZoomPicture(zoomSteps);
    }
    Find<QComboBox>(panel, QStringLiteral("FitBox"))->setCurrentIndex(fitIndex);
    QVERIFY(Settled(panel));
    QCOMPARE(gate->reads.load(), reads);
    QCOMPARE(static_cast<int>(panel.ShownFraming().fit), fitIndex);
    if (zoomSteps < 0) {
        panel.ZoomPicture(-zoomSteps);
        QVERIFY(Settled(panel));
        QCOMPARE(gate->reads.load(), reads);
    }
    QCOMPARE(panel.ShownFraming().zoomPercent, 100);
    QCOMPARE(BlackInRow(panel.Result(), kHeight / 2), blackInMiddleRow);
}

// A read for a zoom is dropped when the zoom goes back to what was read;
// zooms asked for during a read are read after it, the last one shown.
void PicturePanelTest::readsOnlyWhatIsStillWanted()
{
    auto gate = std::make_shared<Gate>();
    gate->free = 1;
    ConvertPictureDialog panel(Held(gate, HalfBlack()), kWidth, kHeight, nullptr);
    panel.show();
    QVERIFY(Settled(panel));
    const std::vector<std::uint8_t> first = panel.Result();
    panel.ZoomPicture(24);  // 800 %: read again, held
    QVERIFY(QTest::qWaitFor([&] { return gate->reads == 2; }));
    panel.ZoomPicture(-24);  // back: from what was read, at once
    gate->Wake();
    QCOMPARE(panel.ShownFraming().zoomPercent, 100);
    QVERIFY(panel.Result() == first);
    QVERIFY(QTest::qWaitFor([&] { return !panel.Busy(); }));
    QVERIFY(gate->sawCancel);
    QVERIFY(panel.isVisible());
    QCOMPARE(panel.ShownFraming().zoomPercent, 100);

    panel.ZoomPicture(16);  // 400 %, held
    QVERIFY(QTest::qWaitFor([&] { return gate->reads == 3; }));
    panel.ZoomPicture(8);  // 800 %, waits for that read
    panel.MovePicture(3, 0);
    QVERIFY(panel.ShownFraming().zoomPercent == 100);  // the result shown stays
    gate->Open();
    QVERIFY(Settled(panel));
    const Framing expected{tamvero::Fit::Inside, 800, 3, 0};
    QVERIFY(panel.ShownFraming() == expected);
    QCOMPARE(Find<QSlider>(panel, QStringLiteral("ZoomSlider"))->value(), 24);
}

void PicturePanelTest::keysMoveAndZoomThePicture_data()
{
    QTest::addColumn<QList<int>>("keys");  // Qt::Key values, Shift added with a Shift flag
    QTest::addColumn<int>("zoom");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    const int shift = Qt::ShiftModifier;
    QTest::newRow("arrows, a pixel each") << QList<int>{Qt::Key_Right, Qt::Key_Right, Qt::Key_Down,
                                                        Qt::Key_Left,  Qt::Key_Up,    Qt::Key_Up}
                                          << 100 << 1 << -1;
    QTest::newRow("Shift with an arrow, eight")
        << QList<int>{shift | Qt::Key_Left, shift | Qt::Key_Down} << 100 << -8 << 8;
    QTest::newRow("plus and minus, an eighth of a doubling")
        << QList<int>{Qt::Key_Plus, Qt::Key_Plus, Qt::Key_Plus, Qt::Key_Minus} << 119 << 0 << 0;
    QTest::newRow("= as plus") << QList<int>{Qt::Key_Equal} << 109 << 0 << 0;
    QTest::newRow("not past a page away")
        << QList<int>(20, shift | Qt::Key_Right) << 100 << kWidth << 0;
}

void PicturePanelTest::keysMoveAndZoomThePicture()
{
    QFETCH(QList<int>, keys);
    QFETCH(int, zoom);
    QFETCH(int, x);
    QFETCH(int, y);
    auto gate = std::make_shared<Gate>();
    gate->free = 1000;
    ConvertPictureDialog panel(Held(gate, HalfBlack()), kWidth, kHeight, nullptr);
    panel.show();
    QVERIFY(QTest::qWaitForWindowActive(&panel));
    QVERIFY(Settled(panel));
    QWidget* pad = Find(panel, QStringLiteral("PicturePad"));
    QVERIFY(pad->hasFocus());  // the keys move the picture from the start
    for (const int key : keys)
        QTest::keyClick(pad, static_cast<Qt::Key>(key & ~int(Qt::KeyboardModifierMask)),
                        Qt::KeyboardModifiers(key & int(Qt::KeyboardModifierMask)));
    QVERIFY(Settled(panel));
    QCOMPARE(panel.ShownFraming().zoomPercent, zoom);
    QCOMPARE(panel.ShownFraming().offsetX, x);
    QCOMPARE(panel.ShownFraming().offsetY, y);
    QCOMPARE(Find<QLabel>(panel, QStringLiteral("PositionLabel"))->text(),
             QStringLiteral("%1, %2").arg(x).arg(y));
}

void PicturePanelTest::dragOnThePadMovesThePicture()
{
    auto gate = std::make_shared<Gate>();
    gate->free = 1000;
    ConvertPictureDialog panel(Held(gate, HalfBlack()), kWidth, kHeight, nullptr);
    panel.show();
    QVERIFY(Settled(panel));
    QCOMPARE(FirstBlack(panel.Result(), 32), 0);
    QWidget* pad = Find(panel, QStringLiteral("PicturePad"));
    // The pad is the page at twice its size: 21 screen pixels are 10 page
    // pixels, the odd one kept for the next move, which makes it 11.
    Press(pad, {50, 50});
    Move(pad, {71, 50});
    QCOMPARE(panel.ShownFraming().offsetX, 10);
    Move(pad, {72, 46});
    Release(pad, {72, 46});
    QCOMPARE(panel.ShownFraming().offsetX, 11);
    QCOMPARE(panel.ShownFraming().offsetY, -2);
    // The black half moved with it; the page left of the picture is white.
    QCOMPARE(FirstBlack(panel.Result(), 32), 11);
    QCOMPARE(BlackInRow(panel.Result(), 32), 56);
}

// A drag across Detail asks for a search at every value, none waited for:
// the superseded ones stop or never begin, and the one page handed over is
// the last value's.
void PicturePanelTest::searchHandsOverOnlyTheNewestPage()
{
    auto gate = std::make_shared<Gate>();
    gate->free = 1000;
    ConvertPictureDialog panel(Held(gate, Photo()), kWidth, kHeight, nullptr);
    panel.show();
    QVERIFY(Settled(panel));
    auto* note = Find<QLabel>(panel, QStringLiteral("ChosenMethod"));
    auto* detail = Find<QSlider>(panel, QStringLiteral("DetailSlider"));
    detail->setValue(0);
    Find<QComboBox>(panel, QStringLiteral("MethodBox"))->setCurrentIndex(1);  // Best
    QCOMPARE(note->text(), kSearching);
    QVERIFY(QTest::qWaitFor([&] { return note->text().isEmpty(); }, kSearchWaitMs));
    const std::vector<std::uint8_t> atZero = panel.Result();

    int previews = 0;
    connect(&panel, &ConvertPictureDialog::previewChanged, [&] { ++previews; });
    for (int value = 10; value <= 100; value += 10)
        detail->setValue(value);
    QCOMPARE(previews, 10);  // the stand-ins, at once
    QCOMPARE(note->text(), kSearching);
    QVERIFY(QTest::qWaitFor([&] { return note->text().isEmpty(); }, kSearchWaitMs));
    QCOMPARE(previews, 11);  // and one page of the search
    QCOMPARE(panel.Options().detail, 100);
    QVERIFY(panel.Result() == tamvero::Dither(panel.Page(), panel.Options()));
    QVERIFY(panel.Result() != atZero);  // Detail matters on this picture
    // Nothing late follows.
    QCoreApplication::processEvents();
    QCOMPARE(previews, 11);
}

void PicturePanelTest::closingMidJobStopsIt_data()
{
    QTest::addColumn<bool>("reading");
    QTest::newRow("mid-read") << true;
    QTest::newRow("mid-search") << false;
}

// The panel closed while its job runs: the job is told to stop, the panel
// goes once it has (no hang, however long the job had left), what the job
// sent back is dropped, and its threads end with it.
void PicturePanelTest::closingMidJobStopsIt()
{
    QFETCH(bool, reading);
    auto gate = std::make_shared<Gate>();
    gate->free = reading ? 0 : 1000;
    auto panel =
        std::make_unique<ConvertPictureDialog>(Held(gate, Photo()), kWidth, kHeight, nullptr);
    panel->show();
    if (reading) {
        QVERIFY(QTest::qWaitFor([&] { return gate->reads == 1; }));
        QVERIFY(panel->Busy());
    } else {
        QVERIFY(Settled(*panel));
        Find<QComboBox>(*panel, QStringLiteral("MethodBox"))->setCurrentIndex(1);  // Best
        QCOMPARE(Find<QLabel>(*panel, QStringLiteral("ChosenMethod"))->text(), kSearching);
    }
#ifdef Q_OS_LINUX
    // A thread names itself once it runs.
    QVERIFY(QTest::qWaitFor([] {
        const QStringList names = ThreadNames();
        return names.contains(QStringLiteral("picture reader")) &&
               names.contains(QStringLiteral("dither"));
    }));
#endif
    int previews = 0;
    connect(panel.get(), &ConvertPictureDialog::previewChanged, [&] { ++previews; });
    // A decoder looks at its cancel flag at every row; the held read does
    // when woken, here again and again until the panel is gone.
    std::atomic<bool> closed{false};
    std::thread rows([&] {
        while (!closed) {
            gate->Wake();
            std::this_thread::yield();
        }
    });
    panel->close();
    panel.reset();
    closed = true;
    rows.join();
    if (reading)
        QVERIFY(gate->sawCancel);
    QCoreApplication::processEvents();
    QCOMPARE(previews, 0);
    const QStringList names = ThreadNames();
    QVERIFY2(!names.contains(QStringLiteral("picture reader")) &&
                 !names.contains(QStringLiteral("dither")),
             qPrintable(names.join(QLatin1Char(' '))));
}

void PicturePanelTest::abandonStopsTheReadAtOnce_data()
{
    QTest::addColumn<bool>("finishes");  // the read ends with a picture all the same
    QTest::newRow("the read sees the stop") << false;
    QTest::newRow("the read finishes anyway") << true;
}

// Abandon (the main window closing while the panel is up) closes the panel
// as Cancel does and stops its read at once, the panel still there; what
// the read hands back later shows nowhere.
void PicturePanelTest::abandonStopsTheReadAtOnce()
{
    QFETCH(bool, finishes);
    auto gate = std::make_shared<Gate>();
    gate->free = 1;
    ConvertPictureDialog panel(Held(gate, HalfBlack()), kWidth, kHeight, nullptr);
    panel.show();
    QVERIFY(Settled(panel));
    panel.ZoomPicture(24);  // eight times larger: finer cells, read again
    QVERIFY(QTest::qWaitFor([&] { return gate->reads == 2; }));
    QVERIFY(panel.Busy());
    int previews = 0;
    connect(&panel, &ConvertPictureDialog::previewChanged, [&] { ++previews; });
    QSignalSpy finished(&panel, &QDialog::finished);
    panel.Abandon();
    QVERIFY(!panel.isVisible());
    QCOMPARE(finished.count(), 1);
    QCOMPARE(panel.result(), int(QDialog::Rejected));
    if (finishes)
        gate->Open();
    else
        gate->Wake();
    QVERIFY(QTest::qWaitFor([&] { return !panel.Busy(); }));
    QCOMPARE(gate->sawCancel.load(), !finishes);
    QCoreApplication::processEvents();
    QCOMPARE(previews, 0);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(gate->reads.load(), 2);
}

namespace {

// The Windows style's progress bar asks for wide chunks, and so for a bar
// wider than the panel's controls.
class WideChunkStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override
    {
        return metric == PM_ProgressBarChunkWidth
                   ? 100
                   : QProxyStyle::pixelMetric(metric, option, widget);
    }
};

}  // namespace

// The hidden bar keeps its place, but its own width never sets the panel's:
// with it, the folded panel under wine was as wide as the unfolded one and
// went over the handset instead of beside the window.
void PicturePanelTest::progressBarWidensNothing()
{
    WideChunkStyle wide;  // outlives the panel that uses it
    ConvertPictureDialog panel(PictureLoader::FromImage(HalfBlack(), kWidth, kHeight), kWidth,
                               kHeight, nullptr);
    auto* progress = Find<QProgressBar>(panel, QStringLiteral("ProgressBar"));
    const int plain = panel.sizeHint().width();
    progress->setStyle(&wide);
    QVERIFY2(progress->sizeHint().width() > plain, "the style makes the bar no wider");
    panel.layout()->invalidate();
    QCOMPARE(panel.sizeHint().width(), plain);
}

QTEST_MAIN(PicturePanelTest)
#include "PicturePanelTest.moc"
