#include "PicturePad.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>

namespace {

// The pad shows the page at this many screen pixels per page pixel.
constexpr int kPadZoom = 2;
// Shift with an arrow key moves this far.
constexpr int kLongStep = 8;

// Floor rather than a plain cast, which rounds towards zero: -0.5 becomes -1, so pixels left of or
// above the widget are as wide as those inside.
QPoint Position(const QMouseEvent* event)
{
    const QPointF at = event->position();
    return {static_cast<int>(std::floor(at.x())), static_cast<int>(std::floor(at.y()))};
}

}  // namespace

QPoint DragSteps::MoveTo(QPoint at)
{
    // Whole page pixels of the way moved, the rest kept for the next move.
    const QPoint total = at - last_ + rest_;
    last_ = at;
    // Division rounds towards zero in both directions. At scale 2 a move of 3 gives one step and
    // keeps 1; a further move of 1 makes 2, one more step with nothing kept. A move of -3 gives -1
    // and keeps -1.
    const QPoint steps(total.x() / scale_, total.y() / scale_);
    rest_ = total - steps * scale_;
    return steps;
}

int WheelSteps::Add(int angleDelta)
{
    // A notch is 120; a touchpad sends smaller steps that add up to it.
    rest_ += angleDelta;
    // Three turns of 50 add up to 150: the third returns 1 and keeps 30. Turning the other way
    // gives negative notches.
    const int notches = rest_ / 120;
    rest_ -= notches * 120;
    return notches;
}

// ---------------------------------------------------------------------------

PicturePad::PicturePad(int width, int height, QWidget* parent)
    : QWidget(parent),
      width_(width),
      height_(height),
      drag_(kPadZoom)
{
    // Without a focus policy that takes Tab and clicks, the arrow keys would not reach the pad.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::OpenHandCursor);
    // Room for the focus frame around the page.
    setFixedSize(width * kPadZoom + 6, height * kPadZoom + 6);
}

void PicturePad::Show(const std::vector<std::uint8_t>& pixels)
{
    pixels_ = pixels;
    update();
}

void PicturePad::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Offset by 3, half of the 6 pixels added to the fixed size, which leaves an even border for
    // the focus frame.
    const QRect page(3, 3, width_ * kPadZoom, height_ * kPadZoom);
    painter.fillRect(page, Qt::white);
    // Until Show has supplied exactly one value per page pixel, the page stays white; this also
    // keeps the index below within the vector.
    if (pixels_.size() == static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_))
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x)
                if (pixels_[static_cast<std::size_t>(y * width_ + x)] != 0)
                    painter.fillRect(page.left() + x * kPadZoom, page.top() + y * kPadZoom,
                                     kPadZoom, kPadZoom, Qt::black);
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = rect();
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

void PicturePad::keyPressEvent(QKeyEvent* event)
{
    const int step = event->modifiers().testFlag(Qt::ShiftModifier) ? kLongStep : 1;
    switch (event->key()) {
    case Qt::Key_Left: emit moveBy(-step, 0); break;
    case Qt::Key_Right: emit moveBy(step, 0); break;
    case Qt::Key_Up: emit moveBy(0, -step); break;
    case Qt::Key_Down: emit moveBy(0, step); break;
    // Other keys go to the base class, which leaves them to the parent widget; returning here
    // skips the accept below.
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

void PicturePad::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    if (event->button() == Qt::LeftButton)
        drag_.Start(Position(event));
}

void PicturePad::mouseMoveEvent(QMouseEvent* event)
{
    // A move event reports held buttons in buttons(); its button() is always none.
    if (!event->buttons().testFlag(Qt::LeftButton))
        return;
    const QPoint steps = drag_.MoveTo(Position(event));
    // A move too short for a whole page pixel emits nothing, but DragSteps has kept it.
    if (!steps.isNull())
        emit moveBy(steps.x(), steps.y());
}

void PicturePad::wheelEvent(QWheelEvent* event)
{
    if (const int notches = wheel_.Add(event->angleDelta().y()))
        emit zoomBy(notches);
    event->accept();
}

// ---------------------------------------------------------------------------

ViewDrag::ViewDrag(QWidget* view, int zoom, QWidget* panel)
    : QObject(panel),
      view_(view),
      panel_(panel),
      drag_(zoom)
{
    view_->setCursor(Qt::OpenHandCursor);
    // Installed on the application, not the view, because input to the window's other widgets must
    // be held back too.
    qApp->installEventFilter(this);
}

// The view must still exist here, as its cursor is restored.
ViewDrag::~ViewDrag()
{
    qApp->removeEventFilter(this);
    view_->unsetCursor();
}

bool ViewDrag::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::WindowActivate && watched == view_->window()) {
        // A window blocked by a modal one passes its activation on (Qt does
        // that itself); otherwise the panel takes it, once this activation
        // has been handled.
        if (QApplication::activeModalWidget() == nullptr)
            QTimer::singleShot(0, panel_, [panel = panel_] {
                if (QApplication::activeModalWidget() == nullptr)
                    panel->activateWindow();
            });
        return false;
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: break;
    default: return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || widget->window() != view_->window())
        return false;
    // On a screen too small for the window its client area scrolls: the
    // scroll bars bring the page into view from under the panel.
    if (qobject_cast<QScrollBar*>(widget) != nullptr)
        return false;
    if (widget != view_) {
        // The rest of the window waits for the panel; a shortcut too.
        event->accept();
        return true;
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        dragging_ = mouse->button() == Qt::LeftButton;
        if (dragging_)
            drag_.Start(Position(mouse));
        break;
    }
    case QEvent::MouseMove:
        if (dragging_) {
            const QPoint steps = drag_.MoveTo(Position(static_cast<QMouseEvent*>(event)));
            if (!steps.isNull())
                emit moveBy(steps.x(), steps.y());
        }
        break;
    case QEvent::MouseButtonRelease:
        if (dragging_ && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            dragging_ = false;
            // The keys belong to the panel: give it the focus back.
            panel_->raise();
            panel_->activateWindow();
        }
        break;
    case QEvent::Wheel:
        if (const int notches = wheel_.Add(static_cast<QWheelEvent*>(event)->angleDelta().y()))
            emit zoomBy(notches);
        break;
    default: break;
    }
    event->accept();
    return true;
}
