#pragma once
// "Fill": a press paints the 4-connected area of one colour under the
// pointer, as one undo step; the left button in the chosen colour, the right
// button in the other.

#include "Tool.h"

class FillTool : public Tool {
public:
    void Press(ToolCanvas& canvas, const PointerEvent& event) override;
    void Move(ToolCanvas& /*canvas*/, const PointerEvent& /*event*/) override {}
    void Release(ToolCanvas& /*canvas*/, const PointerEvent& /*event*/) override {}
};
