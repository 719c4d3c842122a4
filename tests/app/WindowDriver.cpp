#include "WindowDriver.h"

#include "Application.h"
#include "ConvertPictureDialog.h"
#include "FileName.h"
#include "FrameCountBox.h"
#include "PhoneFile.h"
#include "RadioGroup.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QDropEvent>
#include <QMessageBox>
#include <QMenu>
#include <QMimeData>
#include <QMenuBar>
#include <QRadioButton>
#include <QScreen>
#include <QTabBar>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <system_error>

namespace windowtest {

namespace {

// Each window test program works in a temporary folder of its own, removed
// when it ends: the file dialogs list (and stat every entry of) the folder
// they open in, QTemporaryDir makes its folders in it, and the system's
// temporary folder may hold thousands of entries. Off Windows it is the
// program's working folder too, which a dialog lists as it starts, and holds
// the settings Qt's file dialog rewrites as each dialog goes: the user's own
// are neither read nor touched.
class OwnTemporaryFolder {
public:
    OwnTemporaryFolder()
    {
        std::error_code error;
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path(error) /
            ("tamvero-window-" + std::to_string(std::random_device{}()));
        if (error || !std::filesystem::create_directory(folder, error))
            return;
        folder_ = folder;
        const QByteArray name = QFile::encodeName(QString::fromStdString(folder.string()));
#ifdef Q_OS_WIN
        qputenv("TMP", name);
        qputenv("TEMP", name);
#else
        qputenv("TMPDIR", name);
        qputenv("XDG_CONFIG_HOME", name + "/.config");
        std::filesystem::current_path(folder, error);
#endif
    }
    OwnTemporaryFolder(const OwnTemporaryFolder&) = delete;
    OwnTemporaryFolder& operator=(const OwnTemporaryFolder&) = delete;
    ~OwnTemporaryFolder()
    {
        std::error_code ignored;
        if (!folder_.empty())
            std::filesystem::remove_all(folder_, ignored);
    }

private:
    std::filesystem::path folder_;
};

const OwnTemporaryFolder ownTemporaryFolder;

}  // namespace

namespace {

// Keeps activation changes from the window it filters.
class ActivationFilter : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::ActivationChange || type == QEvent::WindowActivate)
            return true;
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

void PageRows(std::initializer_list<int> pages)
{
    QTest::addColumn<int>("page");
    for (int page : pages)
        QTest::newRow(tamvero::KindName(static_cast<tamvero::DocumentKind>(page))) << page;
}

std::unique_ptr<TForm1> StartWindow(bool activate)
{
    static const bool setUp = [] {
        SetUpApplication();
        return true;
    }();
    (void)setUp;
    auto window = std::make_unique<TForm1>();
    if (!activate) {
        // Offscreen, showing activates at once; the window is not told of
        // it until the filter goes.
        static ActivationFilter filter;
        window->installEventFilter(&filter);
        window->ShowCentred();
        if (!QTest::qWaitForWindowExposed(window.get()))
            qWarning("the main window was not shown");
        window->removeEventFilter(&filter);
        return window;
    }
    window->ShowCentred();
    if (!QTest::qWaitForWindowActive(window.get()))
        qWarning("the main window did not become active");
    return window;
}

namespace {

QWindow* WindowOf(QWidget* widget) { return widget->window()->windowHandle(); }

QPoint InWindow(QWidget* widget, QPoint position)
{
    return widget->mapTo(widget->window(), position);
}

}  // namespace

void Press(QWidget* widget, QPoint position, Qt::MouseButton button,
           Qt::KeyboardModifiers modifiers)
{
    QTest::mousePress(WindowOf(widget), button, modifiers, InWindow(widget, position));
}

void Move(QWidget* widget, QPoint position, Qt::KeyboardModifiers modifiers)
{
    // QTest's QWindow mouseMove takes no modifiers; send the event itself.
    if (modifiers == Qt::NoModifier) {
        QTest::mouseMove(WindowOf(widget), InWindow(widget, position));
        return;
    }
    const QPoint local = InWindow(widget, position);
    QMouseEvent event(QEvent::MouseMove, local, WindowOf(widget)->mapToGlobal(local), Qt::NoButton,
                      QGuiApplication::mouseButtons(), modifiers);
    QGuiApplication::sendEvent(WindowOf(widget), &event);
}

void Release(QWidget* widget, QPoint position, Qt::MouseButton button,
             Qt::KeyboardModifiers modifiers)
{
    QTest::mouseRelease(WindowOf(widget), button, modifiers, InWindow(widget, position));
}

void Click(QWidget* widget, QPoint position)
{
    Press(widget, position);
    Release(widget, position);
}

bool DropFiles(TForm1& window, const QStringList& paths)
{
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    data.setUrls(urls);
    const QPointF at(300, 200);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
    return drop.isAccepted();
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

void CompareViews(TForm1& window, int page)
{
    const auto& document = window.Document(static_cast<tamvero::DocumentKind>(page));
    QCOMPARE(Rendering(Find(window, kZoomedViews[page])),
             ExpectedRendering(document, tamvero::kZoom));
    QCOMPARE(Rendering(Find(window, kActualSizeViews[page])), ExpectedRendering(document, 1));
}

QString RunFileCommand(TForm1& window, const QString& entry, const QString& path)
{
    QString error;
    bool seen = false;
    std::optional<ModalWatch> errorBox;
    WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        seen = true;
        errorBox = WhenModal<QMessageBox>([&](QMessageBox* box) {
            error = box->text();
            QCOMPARE(box->windowTitle(), QStringLiteral("Tamvero for LG B1300"));
            QCOMPARE(box->icon(), QMessageBox::Critical);
            box->button(QMessageBox::Ok)->click();
        });
        dialog->selectFile(path);
        static_cast<QDialog*>(dialog)->accept();
    });
    ChooseMenu(window, QStringLiteral("File1"), entry);
    // An error box has come and gone by now; after a load that worked, its
    // handler would take the next box of the test instead.
    if (errorBox)
        errorBox->Forget();
    [&] { QVERIFY2(seen, "no file dialog came up"); }();
    window.activateWindow();  // offscreen, the window is not reactivated after a box
    return error;
}

void ClickTab(TForm1& window, int page)
{
    QTabBar* tabs = Find<QTabWidget>(window, QStringLiteral("PageControl1"))->tabBar();
    Click(tabs, tabs->tabRect(page).center());
    QCOMPARE(window.ActiveKind(), static_cast<tamvero::DocumentKind>(page));
}

void ChooseMenu(TForm1& window, const QString& menu, const QString& entry)
{
    QMenuBar* bar = window.menuBar();
    auto* popup = Find<QMenu>(window, menu);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(popup->menuAction()).center());
    QVERIFY(QTest::qWaitForWindowExposed(popup));
    QAction* action = popup->findChild<QAction*>(entry);
    if (action == nullptr)
        action = window.findChild<QAction*>(entry);
    QVERIFY(action != nullptr);
    QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(action).center());
}

void ClickColour(TForm1& window, int item)
{
    const auto buttons =
        Find<RadioGroup>(window, QStringLiteral("RadioGroup1"))->findChildren<QRadioButton*>();
    QRadioButton* button = buttons.at(item);
    Click(button, QPoint(6, button->height() / 2));
    QVERIFY(button->isChecked());
}

namespace {

// The Convert picture panel is modal to no window, yet runs an event loop
// of its own as a modal window does.
bool RunsOwnLoop(const QWidget* widget)
{
    return widget->isVisible() && (widget->windowModality() != Qt::NonModal ||
                                   qobject_cast<const ConvertPictureDialog*>(widget) != nullptr);
}

// The window a test answers next: the active modal window, else the panel.
QWidget* TopModal()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (RunsOwnLoop(widget))
            return widget;
    return nullptr;
}

// Whether the topmost modal window runs its own event loop yet. Its Show
// event comes while exec() is still showing it, before the loop starts;
// closing the window then would leave exec() waiting for ever.
bool ModalLoopRunning()
{
    int modalWindows = 0;
    for (const QWidget* widget : QApplication::topLevelWidgets())
        if (RunsOwnLoop(widget))
            ++modalWindows;
    return modalWindows > 0 && QThread::currentThread()->loopLevel() >= modalWindows;
}

// Hands the next modal window that `handler` accepts to it, from inside the
// window's own event loop, then deletes itself. It looks whenever a window
// is shown and, to see a window that is already up, every few milliseconds.
// A watcher whose window never came (an error box after a load that
// succeeded) ends with its test function or data row: the functions of a
// program run in one process, and its handler refers to the test's locals.
class ModalWatcher : public QObject {
public:
    explicit ModalWatcher(std::function<bool(QWidget*)> handler)
        : QObject(qApp),
          handler_(std::move(handler)),
          test_(CurrentTest())
    {
        qApp->installEventFilter(this);
        timer_.setInterval(10);
        connect(&timer_, &QTimer::timeout, this, &ModalWatcher::Look);
        timer_.start();
        deadline_.start();
        Waiting().append(this);
    }

    // Those whose modal window has not come yet.
    static QList<ModalWatcher*>& Waiting()
    {
        static QList<ModalWatcher*> waiting;
        return waiting;
    }

    void Finish()
    {
        if (done_)
            return;
        done_ = true;
        Waiting().removeOne(this);
        timer_.stop();
        qApp->removeEventFilter(this);
        deleteLater();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType())
            QMetaObject::invokeMethod(this, &ModalWatcher::Look, Qt::QueuedConnection);
        return false;
    }

private:
    static QByteArray CurrentTest()
    {
        return QByteArray(QTest::currentTestFunction()) + '/' + QTest::currentDataTag();
    }

    void Look()
    {
        if (done_ || busy_)  // the handler may run nested event loops itself
            return;
        if (CurrentTest() != test_) {
            Finish();
            return;
        }
        if (closing_) {
            CloseModals();
            return;
        }
        QWidget* modal = TopModal();
        if (modal != nullptr && modal->isVisible() && ModalLoopRunning() && Handle(modal)) {
            Finish();
        } else if (deadline_.hasExpired(10000)) {
            qWarning("no modal window appeared");  // the test's own checks fail then
            Finish();
        } else if (modal != nullptr && modal->isVisible() && !ModalLoopRunning()) {
            QMetaObject::invokeMethod(this, &ModalWatcher::Look, Qt::QueuedConnection);
        }
    }

    bool Handle(QWidget* modal)
    {
        busy_ = true;
        const bool handled = handler_(modal);
        busy_ = false;
        if (QTest::currentTestFailed()) {
            // A failed check returned from the handler before it dismissed
            // the window: the test would wait in its modal loop for ever.
            // Close this one and every modal window that follows until the
            // test function has ended, so that it fails now.
            closing_ = true;
            CloseModals();
            return false;
        }
        return handled;
    }

    void CloseModals()
    {
        if (!QTest::currentTestFailed()) {  // the next test function has begun
            Finish();
            return;
        }
        while (QWidget* modal = TopModal()) {
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
            if (modal->isVisible())
                break;  // refused: look again at the next tick
        }
    }

    std::function<bool(QWidget*)> handler_;
    QByteArray test_;  // the function and data row it was made in
    QTimer timer_;
    QElapsedTimer deadline_;
    bool done_ = false;
    bool busy_ = false;
    bool closing_ = false;
};

}  // namespace

ModalWatch WhenModalWidget(const std::function<bool(QWidget*)>& handler)
{
    return ModalWatch(new ModalWatcher(handler));
}

void ModalWatch::Forget() const
{
    if (watcher_ != nullptr)
        static_cast<ModalWatcher*>(watcher_.data())->Finish();
}

void ForgetModalHandlers()
{
    for (ModalWatcher* watcher : QList<ModalWatcher*>(ModalWatcher::Waiting()))
        watcher->Finish();
}

void PaintPending(QWidget* widget)
{
    QApplication::processEvents();
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(widget->window(), &request);
}

QImage Rendering(QWidget* view)
{
    // What the window's backing store holds, painted piece by piece as the
    // events came, rather than a fresh full paint of the view.
    PaintPending(view);
    const QPoint at = view->mapTo(view->window(), QPoint(0, 0));
    const QPixmap shot = view->screen()->grabWindow(view->window()->winId(), at.x(), at.y(),
                                                    view->width(), view->height());
    return shot.toImage().convertToFormat(QImage::Format_RGB32);
}

QImage ExpectedRendering(const tamvero::PhoneDocument& document, int zoom)
{
    QImage image(document.width() * zoom, document.height() * zoom, QImage::Format_RGB32);
    // Row by row: the image is compared many times a test, per pixel calls
    // made it a good part of a run.
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            row[x] = document.IsBlack(x / zoom, y / zoom) ? 0xff000000u : 0xffffffffu;
    }
    return image;
}

QString Offered(TForm1& window, const char* name)
{
    QAction* action = window.findChild<QAction*>(QLatin1String(name));
    // As shown: the '&' before the entry's letter is no part of the words.
    return action->isEnabled() ? action->text().remove(QLatin1Char('&')) : QStringLiteral("-");
}

void CheckStepAndUndo(TForm1& window, int page, const tamvero::PhoneDocument& expected,
                      const QString& step, const tamvero::PhoneDocument& before,
                      const QString& folder)
{
    const auto kind = static_cast<tamvero::DocumentKind>(page);
    const tamvero::PhoneDocument& document = window.Document(kind);
    QCOMPARE(BlackPixels(document), BlackPixels(expected));
    CompareViews(window, page);

    // A new name each time: saving over a file would ask first.
    static int saves = 0;
    const QString saved = QDir(folder).filePath(QStringLiteral("saved%1").arg(++saves));
    QCOMPARE(RunFileCommand(window, QStringLiteral("Saveas1"), saved), QString());
    const QString box = page == 2 ? QStringLiteral("oboicadrs") : QStringLiteral("menucadrs");
    auto* frames = page >= 2 ? Find<FrameCountBox>(window, box) : nullptr;
    tamvero::PhoneDocument copy = expected;
    const QString reference = saved + QStringLiteral(".reference");
    tamvero::WritePhoneFile(copy, Utf8FileName(reference),
                            frames != nullptr ? frames->FrameCount() : 0);
    QCOMPARE(ReadAll(saved), ReadAll(reference));

    QCOMPARE(Offered(window, "Undo1"), "Undo " + step);
    // Shortcuts work in the active window, which the save dialog was last.
    QTRY_COMPARE(QApplication::activeWindow(), &window);
    QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(BlackPixels(document), BlackPixels(before));
    CompareViews(window, page);
}

QList<QPoint> BlackPixels(const tamvero::PhoneDocument& document)
{
    QList<QPoint> black;
    for (int y = 0; y < document.height(); ++y)
        for (int x = 0; x < document.width(); ++x)
            if (document.IsBlack(x, y))
                black.append({x, y});
    return black;
}

}  // namespace windowtest
