/*
 * A press fills at once inside a single canvas change, so the tool keeps no state between events
 * and needs no Cancel.
 */
#include "FillTool.h"

#include "PictureOperations.h"

void FillTool::Press(ToolCanvas& canvas, const PointerEvent& event)
{
    const std::optional<tamvero::Colour> colour = ButtonColour(canvas, event.button);
    if (!colour || event.buttons != event.button)  // one button at a time
        return;
    canvas.Change(QStringLiteral("Fill"), [&](tamvero::PhoneDocument& document) {
        tamvero::FloodFill(document, event.cell, *colour);
    });
}
