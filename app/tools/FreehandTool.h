#pragma once
// "Freehand line": paints like Pencil, but joins each position of a drag to
// the one before with a line, so a fast drag leaves no gaps. The left button
// draws in the chosen colour, the right button in the other; the drag ends
// when that button is released, and is one undo step. Escape during the drag
// takes the whole line back, as it drops a shape.

#include "Tool.h"

#include <optional>

class FreehandTool : public Tool {
public:
    void Press(ToolCanvas& canvas, const PointerEvent& event) override;
    void Move(ToolCanvas& canvas, const PointerEvent& event) override;
    void Release(ToolCanvas& canvas, const PointerEvent& event) override;
    bool Dragging() const override { return drag_.has_value(); }
    void Cancel() override;

private:
    struct Drag {
        ToolCanvas* canvas;
        Qt::MouseButton button;
        tamvero::Colour colour;
        tamvero::Cell last;
    };
    std::optional<Drag> drag_;
};
