#pragma once
// Drives the real main window as a user would: mouse events through the
// window system (so that the pointer grab and the routing to the widget under
// the pointer take part), clicks on tabs and menus, and modal dialogs handled
// from inside their own event loop.

#include "PhoneDocument.h"
#include "Unit1.h"

#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <memory>

class QWidget;

namespace windowtest {

// The controls of each page, by page index.
inline const QStringList kZoomedViews = {"pic", "Logo", "oboi", "menu"};

// The document a page edits: the page index is the kind.
inline tamvero::DocumentKind Kind(int page) { return static_cast<tamvero::DocumentKind>(page); }
inline const QStringList kActualSizeViews = {"picsmall", "logosmall", "oboismall", "menusmall"};

// A data function's one column "page", a row for each page named by its kind.
void PageRows(std::initializer_list<int> pages);

// A fresh main window, shown and active: the state right after start-up.
// Without `activate`, shown but not yet told of its activation, as when input
// arrives before the window system's first activation.
std::unique_ptr<TForm1> StartWindow(bool activate = true);

// A named control of the window; fails the test when there is none.
template <typename Widget = QWidget>
Widget* Find(const QWidget& root, const QString& name);

// Mouse events at a position relative to `widget`, delivered through the
// window's QWindow. Buttons stay held between press and release, as QTest
// tracks them.
void Press(QWidget* widget, QPoint position, Qt::MouseButton button = Qt::LeftButton,
           Qt::KeyboardModifiers modifiers = {});
void Move(QWidget* widget, QPoint position, Qt::KeyboardModifiers modifiers = {});
void Release(QWidget* widget, QPoint position, Qt::MouseButton button = Qt::LeftButton,
             Qt::KeyboardModifiers modifiers = {});
void Click(QWidget* widget, QPoint position);

// Clicks the page's tab.
void ClickTab(TForm1& window, int page);
// Opens the menu (by its object name, "File1") and clicks the entry ("Saveas1").
void ChooseMenu(TForm1& window, const QString& menu, const QString& entry);
// Chooses File, `entry` ("Open1", "Saveas1", ...), picks `path` in its file
// dialog, and returns the text of the error box that follows, or an empty
// string when none came up.
QString RunFileCommand(TForm1& window, const QString& entry, const QString& path);
// Selects "Черный" (0) or "Белый" (1) by clicking it.
void ClickColour(TForm1& window, int item);

// A handler waiting for its window. A helper whose handler refers to its
// own locals forgets it before they go: left waiting, it would take a later
// window of its kind and write into a stack frame that is gone.
class ModalWatch {
public:
    explicit ModalWatch(QObject* watcher)
        : watcher_(watcher)
    {
    }
    // Drops the handler if its window has not come; nothing once it has.
    void Forget() const;

private:
    QPointer<QObject> watcher_;
};

// Runs `handler` on the next modal window of type Modal once it is up, from
// inside its modal loop. Call before the action that opens it.
template <typename Modal>
ModalWatch WhenModal(const std::function<void(Modal*)>& handler);
// The same for any modal window; `handler` returns false to keep waiting.
ModalWatch WhenModalWidget(const std::function<bool(QWidget*)>& handler);
// Drops the handlers whose window has not come, once a test has seen that
// none came: left waiting, one would take the next modal window of its kind.
void ForgetModalHandlers();

// Paints now what the window has pending (the repaint it would otherwise
// make at its next frame), so that a test looks at the result without
// waiting a fixed time.
void PaintPending(QWidget* widget);
// The view rendered into an image at one device pixel per view pixel.
QImage Rendering(QWidget* view);
// How a document renders at `zoom`: black cells, white elsewhere.
QImage ExpectedRendering(const tamvero::PhoneDocument& document, int zoom);

// Sends the drag of `paths` over the window and, if it was accepted, the
// drop; true when the drop was taken.
bool DropFiles(TForm1& window, const QStringList& paths);

// A whole file's bytes (empty when it cannot be read), and writing them.
QByteArray ReadAll(const QString& path);
void WriteAll(const QString& path, const QByteArray& bytes);

// Both views of the page show its document: zoomed and at actual size.
void CompareViews(TForm1& window, int page);

// The page shows `expected` and Save as writes it byte for byte (into a
// new file in `folder`); Edit offers "Undo <step>", and Ctrl+Z brings back
// `before` on both views.
void CheckStepAndUndo(TForm1& window, int page, const tamvero::PhoneDocument& expected,
                      const QString& step, const tamvero::PhoneDocument& before,
                      const QString& folder);

// What an Edit entry offers: its text as shown ("Undo Paint") when enabled,
// "-" when disabled.
QString Offered(TForm1& window, const char* name);

// Positions of the black pixels, row by row.
QList<QPoint> BlackPixels(const tamvero::PhoneDocument& document);

}  // namespace windowtest

// ---------------------------------------------------------------------------

#include <QtTest>

template <typename Modal>
windowtest::ModalWatch windowtest::WhenModal(const std::function<void(Modal*)>& handler)
{
    return WhenModalWidget([handler](QWidget* widget) {
        auto* modal = qobject_cast<Modal*>(widget);
        if (modal == nullptr)
            return false;
        handler(modal);
        return true;
    });
}

template <typename Widget>
Widget* windowtest::Find(const QWidget& root, const QString& name)
{
    auto* widget = root.findChild<Widget*>(name);
    if (widget == nullptr)
        qFatal("no control named %s", qPrintable(name));
    return widget;
}
