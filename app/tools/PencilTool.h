#pragma once
// "Pencil", the default: the painting the editor has always done. A press of
// any button paints the cell under the pointer in the chosen colour, also
// the second press of a double click; a move paints only while the left
// button is held; modifier keys play no part. Each event paints one cell, so
// a fast drag leaves gaps. A stroke runs from the first press to the release
// of the last button held.

#include "Tool.h"

class PencilTool : public Tool {
public:
    void Press(ToolCanvas& canvas, const PointerEvent& event) override;
    void Move(ToolCanvas& canvas, const PointerEvent& event) override;
    void Release(ToolCanvas& canvas, const PointerEvent& event) override;
    void Cancel() override;

private:
    ToolCanvas* stroke_ = nullptr;  // the canvas of the stroke under way
};
