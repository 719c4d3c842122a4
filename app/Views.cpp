#include "Views.h"

#include "Application.h"
#include "ErrorBox.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

using tamvero::PhoneDocument;

QPoint CellAt(QPoint viewPosition, int zoom)
{
    // C++ integer division truncates toward zero, which is the rule wanted.
    return {viewPosition.x() / zoom, viewPosition.y() / zoom};
}

QRect CellRect(QPoint cell, int zoom) { return {cell * zoom, QSize(zoom, zoom)}; }

// ---------------------------------------------------------------------------

DocumentView::DocumentView(const PhoneDocument& document, int zoom, QWidget* parent)
    : QWidget(parent),
      document_(document),
      zoom_(zoom)
{
    setFixedSize(document.width() * zoom, document.height() * zoom);
    // Every repaint fills what it exposes, and the content never moves.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_StaticContents);
}

void DocumentView::paintEvent(QPaintEvent* event)
{
    // The cells the exposed area touches, with one cell more on each side:
    // at a fractional device pixel ratio a cell's edge may share a device
    // pixel with its neighbour, and painting the neighbour too gives that
    // pixel the colour a full repaint would (the clip keeps the rest).
    const QRect exposed = event->rect();
    const QPoint first = CellAt(exposed.topLeft(), zoom_) - QPoint(1, 1);
    const QPoint last = CellAt(exposed.bottomRight(), zoom_) + QPoint(1, 1);
    const int left = std::max(first.x(), 0);
    const int top = std::max(first.y(), 0);
    const int right = std::min(last.x(), document_.width() - 1);
    const int bottom = std::min(last.y(), document_.height() - 1);
    if (left > right || top > bottom)
        return;

    // Plain axis-aligned fills: no smoothing, so the cells stay crisp.
    QPainter painter(this);
    painter.fillRect(QRect(CellRect({left, top}, zoom_).topLeft(),
                           CellRect({right, bottom}, zoom_).bottomRight()),
                     Qt::white);
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            if (!document_.IsBlack(x, y))
                continue;
            const int runStart = x;
            while (x + 1 <= right && document_.IsBlack(x + 1, y))
                ++x;
            painter.fillRect(QRect(CellRect({runStart, y}, zoom_).topLeft(),
                                   CellRect({x, y}, zoom_).bottomRight()),
                             Qt::black);
        }
    }
    PaintPreview(painter);
}

QRect DocumentView::PreviewRect() const
{
    QRect area;
    for (tamvero::Cell cell : preview_)
        area |= CellRect({cell.x, cell.y}, zoom_);
    return area & rect();
}

void DocumentView::SetPreview(tamvero::Cells cells, tamvero::Colour colour)
{
    const QRect before = PreviewRect();
    preview_ = std::move(cells);
    previewColour_ = colour;
    update(before | PreviewRect());
}

void DocumentView::PaintPreview(QPainter& painter) const
{
    const QColor colour = previewColour_ == tamvero::Colour::Black ? Qt::black : Qt::white;
    // The cells come row by row: each row's runs of neighbours are one fill.
    const int right = document_.width() - 1;
    for (std::size_t i = 0; i < preview_.size(); ++i) {
        const tamvero::Cell first = preview_[i];
        while (i + 1 < preview_.size() && preview_[i + 1].y == first.y &&
               preview_[i + 1].x == preview_[i].x + 1)
            ++i;
        const int left = std::max(first.x, 0);
        const int last = std::min(preview_[i].x, right);
        if (first.y < 0 || first.y >= document_.height() || left > last)
            continue;
        painter.fillRect(QRect(CellRect({left, first.y}, zoom_).topLeft(),
                               CellRect({last, first.y}, zoom_).bottomRight()),
                         colour);
    }
}

// ---------------------------------------------------------------------------

namespace {

// The view pixel under the pointer. Positions can be fractional at a
// fractional device pixel ratio; the pixel is the one the point lies in.
QPoint ViewPixel(const QMouseEvent* event)
{
    const QPointF position = event->position();
    return {static_cast<int>(std::floor(position.x())), static_cast<int>(std::floor(position.y()))};
}

}  // namespace

ZoomedView::ZoomedView(const PhoneDocument& document, DocumentEditor& editor, const Toolbox& tools,
                       QWidget* parent)
    : DocumentView(document, tamvero::kZoom, parent),
      editor_(editor),
      tools_(tools)
{
    setCursor(Qt::CrossCursor);
    setFocusPolicy(Qt::ClickFocus);
}

PointerEvent ZoomedView::Pointer(const QMouseEvent* event) const
{
    const QPoint cell = CellAt(ViewPixel(event));
    return {{cell.x(), cell.y()}, event->button(), event->buttons(), event->modifiers()};
}

// A double click's second press comes here too, as QWidget passes it on.
// Each event is a command of its own, run as the menus' are, so that a
// failure (memory, as the tools touch no file) shows in the error box.
void ZoomedView::mousePressEvent(QMouseEvent* event)
{
    const PointerEvent pointer = Pointer(event);
    RunCommand(window(), tamvero::Task::Draw, [&] { tools_.Current().Press(*this, pointer); });
}

void ZoomedView::mouseMoveEvent(QMouseEvent* event)
{
    const PointerEvent pointer = Pointer(event);
    RunCommand(window(), tamvero::Task::Draw, [&] { tools_.Current().Move(*this, pointer); });
}

void ZoomedView::mouseReleaseEvent(QMouseEvent* event)
{
    const PointerEvent pointer = Pointer(event);
    RunCommand(window(), tamvero::Task::Draw, [&] { tools_.Current().Release(*this, pointer); });
}

void ZoomedView::DrawCell(tamvero::Cell cell, tamvero::Colour colour)
{
    editor_.DrawCell(document().kind(), cell.x, cell.y, colour);
}

void ZoomedView::Change(const QString& stepName,
                        const std::function<void(tamvero::PhoneDocument&)>& change)
{
    editor_.ChangeDocument(document().kind(), stepName, change);
}

// ---------------------------------------------------------------------------

ActualSizeView::ActualSizeView(const PhoneDocument& document, QWidget* parent)
    : DocumentView(document, 1, parent)
{
}

void ActualSizeView::mousePressEvent(QMouseEvent* event) { event->accept(); }

void ActualSizeView::mouseMoveEvent(QMouseEvent* event) { event->accept(); }

// ---------------------------------------------------------------------------

PictureView::PictureView(QWidget* parent)
    : QWidget(parent)
{
}

void PictureView::SetPicture(QImage picture)
{
    picture_ = std::move(picture);
    update();
}

void PictureView::paintEvent(QPaintEvent* /*event*/)
{
    if (picture_.isNull())
        return;
    // The actual-size image stacked over the picture cuts a hole in its clip.
    QPainter painter(this);
    DrawPiecewise(&painter, picture_.rect(), 0, [&] { painter.drawImage(QPoint(0, 0), picture_); });
}
