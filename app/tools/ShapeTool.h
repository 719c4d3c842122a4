#pragma once
// "Line", "Rectangle", "Filled rectangle", "Ellipse", "Filled ellipse":
// press, drag with the shape shown live over the picture, release to draw
// it as one undo step. The left button draws in the chosen colour, the right
// button in the other. Shift held snaps a line to 45 degrees and makes the
// other shapes square or circular; Escape during the drag drops the shape.

#include "Tool.h"

#include <optional>

class ShapeTool : public Tool {
public:
    enum class Shape { Line, Rectangle, FilledRectangle, Ellipse, FilledEllipse };

    // `stepName` names the undo step: the menu's caption.
    ShapeTool(Shape shape, QString stepName);

    void Press(ToolCanvas& canvas, const PointerEvent& event) override;
    void Move(ToolCanvas& canvas, const PointerEvent& event) override;
    void Release(ToolCanvas& canvas, const PointerEvent& event) override;
    bool Dragging() const override { return drag_.has_value(); }
    void Cancel() override;
    void ModifiersChanged(Qt::KeyboardModifiers modifiers) override;

private:
    struct Drag {
        ToolCanvas* canvas;
        Qt::MouseButton button;
        tamvero::Colour colour;
        tamvero::Cell anchor;
        tamvero::Cell end;  // under the pointer, before snapping
        bool snap;
    };
    tamvero::Cells CellsOf(const Drag& drag) const;
    void ShowPreview();

    Shape shape_;
    QString stepName_;
    std::optional<Drag> drag_;
};
