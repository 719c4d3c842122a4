// The main window and the Convert picture panel under a real window manager:
// an X server of the test's own (Xvfb, of the size TAMVERO_TEST_SCREEN names,
// 1280x800 unless set) with openbox managing it. Input is real X events
// (xdotool); stacking, transients and frames are read back from the window
// manager's own properties (xprop, xwininfo), in the screen's pixels, so
// that neither Qt's idea of the frames nor its scale factor is taken on
// trust. Without Xvfb or openbox the program skips, saying which is missing.

#include "Application.h"
#include "ConvertPictureDialog.h"
#include "Unit1.h"
#include "WindowDriver.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QMessageBox>
#include <QLineEdit>
#include <QFileDialog>
#include <QImage>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QWidget>
#include <QWindow>
#include <QtTest>

#include <cmath>
#include <memory>
#include <optional>

#include <signal.h>
#include <sys/prctl.h>

using namespace windowtest;

namespace {

// The screen the X server is started with.
QSize ScreenSize()
{
    const QString named = qEnvironmentVariable("TAMVERO_TEST_SCREEN", QStringLiteral("1280x800"));
    const QStringList parts = named.split(QLatin1Char('x'));
    if (parts.size() != 2)
        qFatal("TAMVERO_TEST_SCREEN is not WIDTHxHEIGHT: %s", qPrintable(named));
    return {parts[0].toInt(), parts[1].toInt()};
}

// A program's standard output; empty when it failed.
QString Output(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// Xvfb and openbox for the test's run, ended with it.
class XSession {
public:
    XSession()
    {
        for (const char* program : {"Xvfb", "openbox", "xdotool", "xprop", "xwininfo"})
            if (QStandardPaths::findExecutable(QLatin1String(program)).isEmpty())
                missing_ << QLatin1String(program);
        if (!missing_.isEmpty())
            return;
        // The server and the manager end with this process however it ends:
        // Qt Test's -functions (which the CI's check runs) leaves by exit(),
        // and a function's time limit by abort(), past every destructor.
        for (QProcess* process : {&server_, &manager_})
            process->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
        const QSize size = ScreenSize();
        // -displayfd: the server takes the first free display and says which.
        server_.start(QStringLiteral("Xvfb"),
                      {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                       QStringLiteral("0"),
                       QStringLiteral("%1x%2x24").arg(size.width()).arg(size.height()),
                       QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        QByteArray number;
        while (!number.contains('\n') && server_.waitForReadyRead(10000))
            number += server_.readAllStandardOutput();
        if (!number.contains('\n')) {
            missing_ << QStringLiteral("a running Xvfb");
            return;
        }
        display_ = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
        qputenv("DISPLAY", display_.toLocal8Bit());
        manager_.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    }

    ~XSession()
    {
        for (QProcess* process : {&manager_, &server_}) {
            if (process->state() == QProcess::NotRunning)
                continue;
            process->terminate();
            if (!process->waitForFinished(5000))
                process->kill();
            process->waitForFinished(5000);
        }
    }

    bool Running() const { return missing_.isEmpty(); }
    QString Missing() const { return missing_.join(QStringLiteral(", ")); }

private:
    QStringList missing_;
    QString display_;
    QProcess server_;
    QProcess manager_;
};

XSession* session = nullptr;

bool ManagerRunning()
{
    return Output(QStringLiteral("xprop"),
                  {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
        .contains(QStringLiteral("window id"));
}

// The window ids a property of `window` (or of the root) lists.
QList<WId> WindowIds(const QString& property, std::optional<WId> window = std::nullopt)
{
    QStringList arguments;
    if (window)
        arguments << QStringLiteral("-id") << QString::number(*window);
    else
        arguments << QStringLiteral("-root");
    arguments << property;
    QList<WId> ids;
    static const QRegularExpression id(QStringLiteral("0x[0-9a-fA-F]+"));
    for (const QRegularExpressionMatch& match :
         id.globalMatch(Output(QStringLiteral("xprop"), arguments)))
        ids << match.captured().toULongLong(nullptr, 16);
    return ids;
}

// Openbox may name itself on the root before it takes in new windows: one
// mapped in between (as by a test started under load) stays unmanaged for
// good, without a frame or the keys. A window of ours that it lists shows
// it has started.
bool ManagerTakesWindows()
{
    QWidget probe;
    probe.show();
    const WId id = probe.winId();
    return QTest::qWaitFor(
        [id] { return WindowIds(QStringLiteral("_NET_CLIENT_LIST")).contains(id); }, 1000);
}

// Bottom to top, as the window manager stacks its windows.
QList<WId> Stacking() { return WindowIds(QStringLiteral("_NET_CLIENT_LIST_STACKING")); }

// The window without its frame, where the screen shows it, in its pixels.
QRect ClientOnScreen(WId window)
{
    const QString info =
        Output(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)});
    const auto field = [&info](const char* name) {
        const QRegularExpression line(QStringLiteral("%1:\\s*(-?\\d+)").arg(QLatin1String(name)));
        return line.match(info).captured(1).toInt();
    };
    return {field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
            field("Height")};
}

// The window with its frame as the window manager placed it, in the
// screen's pixels; the frame's top (its title bar) in `titleBar`.
QRect FrameOnScreen(WId window, int* titleBar = nullptr)
{
    const QRect client = ClientOnScreen(window);
    // left, right, top, bottom
    const QStringList extents =
        Output(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window),
                                         QStringLiteral("_NET_FRAME_EXTENTS")})
            .section(QLatin1Char('='), 1)
            .split(QLatin1Char(','));
    if (extents.size() != 4)
        return client;
    if (titleBar != nullptr)
        *titleBar = extents[2].trimmed().toInt();
    return client.adjusted(-extents[0].trimmed().toInt(), -extents[2].trimmed().toInt(),
                           extents[1].trimmed().toInt(), extents[3].trimmed().toInt());
}

void RunXdotool(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitCode(), 0);
}

void ClickAt(QPoint onScreen)
{
    RunXdotool({QStringLiteral("mousemove"), QString::number(onScreen.x()),
                QString::number(onScreen.y()), QStringLiteral("click"), QStringLiteral("1")});
}

// A grey ramp: neither black and white nor one of the phone formats, so it
// goes to the panel.
QImage Ramp()
{
    QImage image(160, 90, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x + y, x + y, x + y));
    return image;
}

}  // namespace

class WindowManagerTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void panelStaysAboveAndTakesTheKeys_data();
    void panelStaysAboveAndTakesTheKeys();
    void windowFitsTheScreen_data();
    void windowFitsTheScreen();
    void panelKeepsOffThePage_data();
    void panelKeepsOffThePage();
    void pageScrollsFromUnderThePanel();
    void closingWithUnsavedWorkAsks();
    void closeButtonEndsThePanel();
    void operatorTakesTheTypedCode();

private:
    // Shows a fresh main window as the program's start does.
    TForm1& Start();
    // Opens the panel as `how` says ("start file": as `tamvero FILE` does,
    // before the window's first activation; "paste": from a running
    // window), runs `check` on it from inside its loop, and waits until
    // the panel has closed.
    void WithPanel(const QString& how,
                   const std::function<void(TForm1&, ConvertPictureDialog*)>& check);

    std::unique_ptr<TForm1> window_;
    QTemporaryDir folder_;
};

void WindowManagerTest::initTestCase()
{
    if (!session->Running())
        QSKIP(qPrintable(QStringLiteral("%1 is not installed (Debian's xvfb, openbox, "
                                        "xdotool, x11-utils)")
                             .arg(session->Missing())));
    QVERIFY(QTest::qWaitFor(ManagerRunning, 10000));
    SetUpApplication();
    QVERIFY2(QTest::qWaitFor(ManagerTakesWindows, 20000), "openbox manages no window");
    QVERIFY(folder_.isValid());
}

void WindowManagerTest::cleanup() { window_.reset(); }

TForm1& WindowManagerTest::Start()
{
    window_ = std::make_unique<TForm1>();
    window_->ShowCentred();
    return *window_;
}

void WindowManagerTest::WithPanel(const QString& how,
                                  const std::function<void(TForm1&, ConvertPictureDialog*)>& check)
{
    bool checked = false;
    TForm1& window = Start();
    WhenModal<ConvertPictureDialog>([&](ConvertPictureDialog* panel) {
        check(window, panel);
        checked = true;
    });
    if (how == QLatin1String("start file")) {
        const QString path = folder_.filePath(QStringLiteral("photo.png"));
        QVERIFY(Ramp().save(path));
        window.OpenStartFile({QStringLiteral("tamvero"), path});
    } else {
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTimer::singleShot(0, &window, [&window] { window.ConvertAndImport(Ramp()); });
    }
    QVERIFY(QTest::qWaitFor([&] { return checked; }, 20000));
    QVERIFY(QTest::qWaitFor([&] { return window.findChildren<ConvertPictureDialog*>().isEmpty(); },
                            10000));
}

void WindowManagerTest::panelStaysAboveAndTakesTheKeys_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("tamvero photo.png") << QStringLiteral("start file");
    QTest::newRow("paste") << QStringLiteral("paste");
}

// A click on the main window's title bar raises it; the panel stays above it
// and takes the keys again, so Escape closes it.
void WindowManagerTest::panelStaysAboveAndTakesTheKeys()
{
    QFETCH(QString, how);
    WithPanel(how, [](TForm1& window, ConvertPictureDialog* panel) {
        QVERIFY(QTest::qWaitForWindowActive(panel));
        const WId main = window.winId();
        const WId shown = panel->winId();

        int titleBar = 0;
        const QRect frame = FrameOnScreen(main, &titleBar);
        QVERIFY(titleBar > 0);
        const auto panelAbove = [&] {
            const QList<WId> stacking = Stacking();
            return stacking.contains(main) && stacking.indexOf(shown) > stacking.indexOf(main);
        };
        const auto panelActive = [&] {
            return panel->isActiveWindow() &&
                   WindowIds(QStringLiteral("_NET_ACTIVE_WINDOW")) == QList<WId>{shown};
        };
        // Twice: the first click may meet the panel's own activation still
        // under way.
        for (int click = 0; click < 2; ++click) {
            bool mainActivated = false;
            const QMetaObject::Connection watch = QObject::connect(
                qApp, &QGuiApplication::focusWindowChanged, panel, [&](QWindow* focus) {
                    if (focus == window.windowHandle())
                        mainActivated = true;
                });
            // On the title bar, past the panel where the panel is over it.
            const QRect overTitle =
                FrameOnScreen(shown) & QRect(frame.topLeft(), QSize(frame.width(), titleBar));
            int x = frame.center().x();
            if (!overTitle.isEmpty())
                x = overTitle.left() - frame.left() > frame.right() - overTitle.right()
                        ? (frame.left() + overTitle.left()) / 2
                        : (overTitle.right() + frame.right()) / 2;
            ClickAt({x, frame.top() + titleBar / 2});
            QVERIFY(QTest::qWaitFor([&] { return mainActivated; }, 5000));
            QObject::disconnect(watch);
            // The window manager raised the main window; the panel is above it.
            QVERIFY2(QTest::qWaitFor(panelAbove, 2000), "the main window is over the panel");
            // The keys go to the panel again.
            QVERIFY2(QTest::qWaitFor(panelActive, 5000), "the main window keeps the keys");
        }
        // It is the main window's transient, which the window manager keeps above it.
        QCOMPARE(WindowIds(QStringLiteral("WM_TRANSIENT_FOR"), shown), QList<WId>{main});
        RunXdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        QVERIFY(QTest::qWaitFor([&] { return !panel->isVisible(); }, 5000));
    });
    QCOMPARE(window_->History(window_->ActiveKind())->count(), 0);  // dismissed: nothing changed
}

void WindowManagerTest::windowFitsTheScreen_data() { PageRows({0, 1, 2, 3}); }

// On every screen of the table the whole window is on the screen, frame and
// all; the page keeps its zoom of five and is shown whole when its tab is
// chosen.
void WindowManagerTest::windowFitsTheScreen()
{
    QFETCH(int, page);
    TForm1& window = Start();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    const QRect screen(QPoint(0, 0), ScreenSize());
    // The frame as the window manager placed it, once it has.
    int titleBar = 0;
    QVERIFY(QTest::qWaitFor([&] { return FrameOnScreen(window.winId(), &titleBar), titleBar > 0; },
                            5000));
    const QRect frame = FrameOnScreen(window.winId());
    QVERIFY2(screen.contains(frame), qPrintable(QStringLiteral("the window's frame %1,%2 %3x%4")
                                                    .arg(frame.x())
                                                    .arg(frame.y())
                                                    .arg(frame.width())
                                                    .arg(frame.height())));
    ClickTab(window, page);
    auto* view = Find(window, kZoomedViews[page]);
    const tamvero::PhoneDocument& document = window.Document(Kind(page));
    QCOMPARE(view->size(), QSize(document.width() * 5, document.height() * 5));
    QVERIFY(QTest::qWaitFor([&] { return view->visibleRegion() == QRegion(view->rect()); }, 2000));
}

void WindowManagerTest::panelKeepsOffThePage_data()
{
    // Whether the screen has room beside the page for the panel at its
    // smallest (its buttons, a few lines of controls, a title bar; about
    // 200 x 160). At twice the scale 1280 x 800 is 640 x 400: the
    // wallpaper page at a zoom of five (560 x 320) leaves at most 80 on
    // any side, the menu page (450 x 200) less than 160 above and below,
    // and 190 at the sides less the tab's frame.
    const bool small =
        ScreenSize() == QSize(1280, 800) &&
        qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")) == QLatin1String("2");
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("room");
    QTest::newRow("PictureMessage") << 0 << true;
    QTest::newRow("OperatorLogo") << 1 << true;
    QTest::newRow("Screen") << 2 << !small;
    QTest::newRow("Menu") << 3 << !small;
}

// Wherever the screen has room for it, the panel opens whole, on the
// screen, and off the page it previews; where it has not (1280 x 800 at
// twice the scale), smaller, its buttons still shown. The window stays on
// the screen, moved over if it must be.
void WindowManagerTest::panelKeepsOffThePage()
{
    QFETCH(int, page);
    QFETCH(bool, room);
    const qreal scale = qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
                            ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble()
                            : 1.0;
    const QRect screen(QPoint(0, 0), ScreenSize());
    TForm1& window = Start();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    ClickTab(window, page);
    bool checked = false;
    WhenModal<ConvertPictureDialog>([&](ConvertPictureDialog* panel) {
        QVERIFY(QTest::qWaitForWindowActive(panel));
        int titleBar = 0;
        QVERIFY(QTest::qWaitFor(
            [&] { return FrameOnScreen(panel->winId(), &titleBar), titleBar > 0; }, 5000));
        const QRect shown = FrameOnScreen(panel->winId());
        const QRect frame = FrameOnScreen(window.winId());
        // The page as the screen shows it: where the view lies in the
        // window's client area, from the client's corner on the screen.
        auto* view = Find(window, kZoomedViews[page]);
        const QRect visible = view->visibleRegion().boundingRect();
        const QPoint inClient = view->mapTo(&window, visible.topLeft());
        const QPoint client = ClientOnScreen(window.winId()).topLeft();
        const QRect pageOnScreen(client + inClient * scale,
                                 QSizeF(visible.size() * scale).toSize());
        const QString where = QStringLiteral("panel %1,%2 %3x%4, page %5,%6 %7x%8")
                                  .arg(shown.x())
                                  .arg(shown.y())
                                  .arg(shown.width())
                                  .arg(shown.height())
                                  .arg(pageOnScreen.x())
                                  .arg(pageOnScreen.y())
                                  .arg(pageOnScreen.width())
                                  .arg(pageOnScreen.height());
        QVERIFY2(screen.contains(shown), qPrintable(where));
        if (room) {
            QVERIFY2(!shown.intersects(pageOnScreen), qPrintable(where));
        } else {
            // It hides as little of the page as it can: never its middle.
            QVERIFY2(!shown.contains(pageOnScreen.center()), qPrintable(where));
        }
        QVERIFY2(screen.contains(frame), "the window went off the screen");
        // OK and Cancel are on the screen, whatever the panel's size.
        for (auto* button : Find(*panel, QStringLiteral("Buttons"))->findChildren<QPushButton*>())
            QVERIFY(!button->visibleRegion().isEmpty());
        panel->reject();
        checked = true;
    });
    window.ConvertAndImport(Ramp());
    QVERIFY(checked);
}

namespace {

// Until the window manager has made `widget`'s window the active one.
bool WaitUntilActive(QWidget* widget)
{
    return QTest::qWaitFor(
        [widget] {
            return widget->isActiveWindow() && WindowIds(QStringLiteral("_NET_ACTIVE_WINDOW")) ==
                                                   QList<WId>{widget->window()->winId()};
        },
        5000);
}

// The main window managed and active. A window mapped while openbox is
// still starting (it names itself on the root before it takes the windows
// over) stays unmanaged: shown again, it is managed.
bool Managed(TForm1& window)
{
    const auto listed = [&window] { return Stacking().contains(window.winId()); };
    if (!QTest::qWaitFor(listed, 2000)) {
        window.hide();
        window.show();
        window.activateWindow();
        if (!QTest::qWaitFor(listed, 5000))
            return false;
    }
    return WaitUntilActive(&window);
}

// A widget's centre in the screen's pixels, where xdotool clicks.
QPoint ScreenCentre(const QWidget* widget)
{
    return (QPointF(widget->mapToGlobal(widget->rect().center())) * widget->devicePixelRatioF())
        .toPoint();
}

}  // namespace

// Alt+F4, as openbox binds it, brings the close question over unsaved
// drawing; Escape keeps the window, Discard closes it.
void WindowManagerTest::closingWithUnsavedWorkAsks()
{
    TForm1& window = Start();
    QVERIFY(Managed(window));
    Click(Find(window, QStringLiteral("pic")), {12, 12});
    QVERIFY(!window.ChangedPages().empty());

    for (const char* answer : {"Escape", "Discard"}) {
        QString text;
        bool answered = false;
        WhenModal<QMessageBox>([&](QMessageBox* box) {
            text = box->text();
            [&] { QVERIFY2(WaitUntilActive(box), "the question does not take the keys"); }();
            if (QLatin1String(answer) == QLatin1String("Escape"))
                RunXdotool({QStringLiteral("key"), QStringLiteral("Escape")});
            else
                ClickAt(ScreenCentre(box->button(QMessageBox::Discard)));
            answered = true;
        });
        QVERIFY(WaitUntilActive(&window));
        RunXdotool({QStringLiteral("key"), QStringLiteral("alt+F4")});
        QVERIFY2(QTest::qWaitFor([&] { return answered; }, 10000), "no question came");
        QCOMPARE(text, QStringLiteral("Save the changes to “Открытка” before closing?"));
        if (QLatin1String(answer) == QLatin1String("Escape")) {
            QVERIFY(
                QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }, 5000));
            QVERIFY(window.isVisible());
        } else {
            QVERIFY(QTest::qWaitFor([&] { return !window.isVisible(); }, 5000));
        }
    }
}

// A click on the close button of the main window's title bar, with the
// panel up and nothing changed: the panel ends as Cancel does and the
// window closes without a question.
void WindowManagerTest::closeButtonEndsThePanel()
{
    bool asked = false;
    WhenModal<QMessageBox>([&](QMessageBox* box) {
        asked = true;
        box->reject();
    });
    WithPanel(QStringLiteral("paste"), [&](TForm1& window, ConvertPictureDialog* panel) {
        QVERIFY(WaitUntilActive(panel));
        int titleBar = 0;
        const QRect frame = FrameOnScreen(window.winId(), &titleBar);
        QVERIFY(titleBar > 0);
        // Openbox's theme puts the close button last on the title bar, a
        // square about as high as the bar.
        const QPoint close(frame.right() - titleBar / 2, frame.top() + titleBar / 2);
        QVERIFY2(!FrameOnScreen(panel->winId()).contains(close), "the panel covers the button");
        ClickAt(close);
        QVERIFY2(QTest::qWaitFor([&] { return !window.isVisible(); }, 5000), "the window stays");
        QVERIFY(!panel->isVisible());
    });
    ForgetModalHandlers();
    QVERIFY(!asked);
    QCOMPARE(window_->History(window_->ActiveKind())->count(), 0);
}

// The operator's code typed as a user types it, "250", Tab, "01", Enter,
// is the code the NOL holds.
void WindowManagerTest::operatorTakesTheTypedCode()
{
    TForm1& window = Start();
    QVERIFY(Managed(window));
    ClickTab(window, 1);
    const QString path = folder_.filePath(QStringLiteral("typed.nol"));
    bool typed = false;
    WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        WhenModalWidget([&](QWidget* widget) {
            if (widget->objectName() != QStringLiteral("NetworkCodeDialog"))
                return false;
            [&] { QVERIFY2(WaitUntilActive(widget), "the dialog does not take the keys"); }();
            RunXdotool({QStringLiteral("type"), QStringLiteral("250")});
            RunXdotool({QStringLiteral("key"), QStringLiteral("Tab")});
            RunXdotool({QStringLiteral("type"), QStringLiteral("01")});
            RunXdotool({QStringLiteral("key"), QStringLiteral("Return")});
            typed = true;
            return true;
        });
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(name != nullptr);
        name->setText(path);
        static_cast<QDialog*>(dialog)->accept();
    });
    ChooseMenu(window, QStringLiteral("File1"), QStringLiteral("Export1"));
    QVERIFY(QTest::qWaitFor([&] { return typed && QFile::exists(path); }, 10000));
    const QByteArray nol = ReadAll(path);
    QVERIFY(nol.startsWith(QByteArray("NOL\0\1\0", 6)));
    // MCC and MNC, 16 bits each, low byte first: 250 = 0xFA.
    QCOMPARE(nol.mid(6, 4), QByteArray("\xFA\0\1\0", 4));
}

// Where the window scrolls, its scroll bars work while the panel is up (the
// rest of the window waits), so the part of the page under the panel can be
// brought out.
void WindowManagerTest::pageScrollsFromUnderThePanel()
{
    TForm1& window = Start();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    const QList<QScrollBar*> bars = window.findChildren<QScrollBar*>();
    QScrollBar* down = nullptr;
    for (QScrollBar* bar : bars)
        if (bar->orientation() == Qt::Vertical && bar->isVisible())
            down = bar;
    if (down == nullptr) {
        // The window fits this screen: nothing of it is out of sight.
        QVERIFY(window.screen()->availableGeometry().contains(window.frameGeometry()));
        return;
    }
    ClickTab(window, 3);
    bool checked = false;
    WhenModal<ConvertPictureDialog>([&](ConvertPictureDialog* panel) {
        QVERIFY(QTest::qWaitForWindowActive(panel));
        const int before = down->value();
        // A click on an arrow at the bar's end scrolls a step that way.
        const bool up = before > down->minimum();
        Click(down, QPoint(down->width() / 2, up ? 2 : down->height() - 3));
        QVERIFY(QTest::qWaitFor(
            [&] { return up ? down->value() < before : down->value() > before; }, 2000));
        panel->reject();
        checked = true;
    });
    window.ConvertAndImport(Ramp());
    QVERIFY(checked);
}

int main(int argc, char* argv[])
{
    XSession x;
    session = &x;
    qputenv("QT_QPA_PLATFORM", x.Running() ? "xcb" : "offscreen");
    QApplication application(argc, argv);
    WindowManagerTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "WindowManagerTest.moc"
