/*
 * Turns a drag into a set of cells, shown as a preview until the button is released and only then
 * painted into the document. Press records the drag, Move and ModifiersChanged update it and
 * redraw the preview, and Release or Cancel clears it. CellsOf serves both the preview and the
 * final drawing, so the two match.
 */
#include "ShapeTool.h"

#include "PictureOperations.h"

#include <utility>

using tamvero::Cell;
using tamvero::Cells;

ShapeTool::ShapeTool(Shape shape, QString stepName)
    : shape_(shape),
      stepName_(std::move(stepName))
{
}

void ShapeTool::Press(ToolCanvas& canvas, const PointerEvent& event)
{
    const std::optional<tamvero::Colour> colour = ButtonColour(canvas, event.button);
    if (drag_ || !colour)  // a second button during a drag plays no part
        return;
    drag_ = Drag{&canvas,    event.button, *colour,
                 event.cell, event.cell,   event.modifiers.testFlag(Qt::ShiftModifier)};
    ShowPreview();
}

void ShapeTool::Move(ToolCanvas& canvas, const PointerEvent& event)
{
    if (!drag_ || drag_->canvas != &canvas)
        return;
    // The end is kept unsnapped, so letting go of Shift brings back the shape as the pointer has
    // it.
    drag_->end = event.cell;
    drag_->snap = event.modifiers.testFlag(Qt::ShiftModifier);
    ShowPreview();
}

void ShapeTool::Release(ToolCanvas& canvas, const PointerEvent& event)
{
    if (!drag_ || drag_->canvas != &canvas || event.button != drag_->button)
        return;
    drag_->end = event.cell;
    drag_->snap = event.modifiers.testFlag(Qt::ShiftModifier);
    // CellsOf and the change work on a copy, since drag_ is already empty by then.
    const Drag drag = *drag_;
    drag_.reset();
    canvas.ClearPreview();
    const Cells cells = CellsOf(drag);
    canvas.Change(stepName_, [&cells, &drag](tamvero::PhoneDocument& document) {
        tamvero::PaintCells(document, cells, drag.colour);
    });
}

void ShapeTool::Cancel()
{
    if (drag_)
        drag_->canvas->ClearPreview();
    drag_.reset();
}

void ShapeTool::ModifiersChanged(Qt::KeyboardModifiers modifiers)
{
    if (!drag_)
        return;
    drag_->snap = modifiers.testFlag(Qt::ShiftModifier);
    ShowPreview();
}

// Needs drag_ to be set; each caller has made sure of it.
void ShapeTool::ShowPreview() { drag_->canvas->ShowPreview(CellsOf(*drag_), drag_->colour); }

Cells ShapeTool::CellsOf(const Drag& drag) const
{
    if (shape_ == Shape::Line) {
        const Cell end = drag.snap ? tamvero::SnapLineEnd(drag.anchor, drag.end) : drag.end;
        return tamvero::LineCells(drag.anchor, end);
    }
    const Cell corner = drag.snap ? tamvero::SnapSquareCorner(drag.anchor, drag.end) : drag.end;
    // Line has already returned above; its case only completes the switch.
    switch (shape_) {
    case Shape::Rectangle: return tamvero::RectangleCells(drag.anchor, corner, false);
    case Shape::FilledRectangle: return tamvero::RectangleCells(drag.anchor, corner, true);
    case Shape::Ellipse: return tamvero::EllipseCells(drag.anchor, corner, false);
    case Shape::FilledEllipse: return tamvero::EllipseCells(drag.anchor, corner, true);
    case Shape::Line: break;
    }
    return {};
}
