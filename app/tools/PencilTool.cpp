/*
 * Brackets the painted cells in one stroke: Press starts it, Release finishes it once no button is
 * held, and stroke_ remembers the canvas for Cancel.
 */
#include "PencilTool.h"

void PencilTool::Press(ToolCanvas& canvas, const PointerEvent& event)
{
    if (event.buttons == event.button) {  // no other button was held
        canvas.StartStroke();
        stroke_ = &canvas;
    }
    canvas.DrawCell(event.cell, canvas.ChosenColour());
}

void PencilTool::Move(ToolCanvas& canvas, const PointerEvent& event)
{
    if (event.buttons.testFlag(Qt::LeftButton))
        canvas.DrawCell(event.cell, canvas.ChosenColour());
}

void PencilTool::Release(ToolCanvas& canvas, const PointerEvent& event)
{
    if (event.buttons == Qt::NoButton) {
        canvas.FinishStroke();
        stroke_ = nullptr;
    }
}

// Finishes the stroke rather than abandoning it, unlike the freehand tool.
void PencilTool::Cancel()
{
    if (stroke_ != nullptr)
        stroke_->FinishStroke();
    stroke_ = nullptr;
}
