/*
 * Press opens a stroke on the canvas, Move adds line segments to it, and Release finishes it or
 * Cancel abandons it. drag_ is set exactly while that stroke is open, and holds the canvas, button
 * and colour fixed at the press.
 */
#include "FreehandTool.h"

void FreehandTool::Press(ToolCanvas& canvas, const PointerEvent& event)
{
    // A second button pressed during a drag is ignored, so the stroke is not started twice.
    const std::optional<tamvero::Colour> colour = ButtonColour(canvas, event.button);
    if (drag_ || !colour)
        return;
    drag_ = Drag{&canvas, event.button, *colour, event.cell};
    canvas.StartStroke();
    canvas.DrawCell(event.cell, *colour);
}

void FreehandTool::Move(ToolCanvas& canvas, const PointerEvent& event)
{
    if (!drag_ || drag_->canvas != &canvas || event.cell == drag_->last)
        return;
    // The first cell of the segment was painted with the one before.
    for (tamvero::Cell cell : tamvero::LineCells(drag_->last, event.cell))
        if (cell != drag_->last)
            canvas.DrawCell(cell, drag_->colour);
    drag_->last = event.cell;
}

void FreehandTool::Release(ToolCanvas& canvas, const PointerEvent& event)
{
    if (!drag_ || drag_->canvas != &canvas || event.button != drag_->button)
        return;
    drag_.reset();
    canvas.FinishStroke();
}

void FreehandTool::Cancel()
{
    if (drag_)
        drag_->canvas->AbandonStroke();
    drag_.reset();
}
