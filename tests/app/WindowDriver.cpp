#include "WindowDriver.h"

#include "Application.h"
#include "RadioGroup.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QWindow>

namespace windowtest {

std::unique_ptr<TForm1> StartWindow()
{
    static const bool setUp = [] {
        SetUpApplication();
        return true;
    }();
    (void)setUp;
    auto window = std::make_unique<TForm1>();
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
    QMouseEvent event(QEvent::MouseMove, local, WindowOf(widget)->mapToGlobal(local),
                      Qt::NoButton, QGuiApplication::mouseButtons(), modifiers);
    QGuiApplication::sendEvent(WindowOf(widget), &event);
}

void Release(QWidget* widget, QPoint position, Qt::MouseButton button)
{
    QTest::mouseRelease(WindowOf(widget), button, {}, InWindow(widget, position));
}

void Click(QWidget* widget, QPoint position)
{
    Press(widget, position);
    Release(widget, position);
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
    const auto buttons = Find<RadioGroup>(window, QStringLiteral("RadioGroup1"))
                             ->findChildren<QRadioButton*>();
    QRadioButton* button = buttons.at(item);
    Click(button, QPoint(6, button->height() / 2));
    QVERIFY(button->isChecked());
}

namespace {

void PollForModal(const std::function<void(QWidget*)>& handler, int triesLeft)
{
    QTimer::singleShot(10, qApp, [handler, triesLeft] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != nullptr && modal->isVisible()) {
            handler(modal);
        } else if (triesLeft > 0) {
            PollForModal(handler, triesLeft - 1);
        } else {
            qWarning("no modal window appeared");  // the test's own checks fail then
        }
    });
}

}  // namespace

void WhenModal(const std::function<void(QWidget*)>& handler)
{
    // Polls, since the modal widget appears only once the action runs.
    PollForModal(handler, 300);
}

QImage Rendering(QWidget* view)
{
    // What the window's backing store holds, painted piece by piece as the
    // events came, rather than a fresh full paint of the view.
    QTest::qWait(20);
    QApplication::processEvents();
    const QPoint at = view->mapTo(view->window(), QPoint(0, 0));
    const QPixmap shot = view->screen()->grabWindow(view->window()->winId(), at.x(), at.y(),
                                                    view->width(), view->height());
    return shot.toImage().convertToFormat(QImage::Format_RGB32);
}

QImage ExpectedRendering(const tamvero::PhoneDocument& document, int zoom)
{
    QImage image(document.width() * zoom, document.height() * zoom, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, document.IsBlack(x / zoom, y / zoom) ? 0xff000000u : 0xffffffffu);
    return image;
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
