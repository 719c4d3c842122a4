#pragma once
// "Text": a click opens a small box for a line of text and its font (any of
// the system's fonts, at a size in pixels); while it is open the text shows
// over the picture at the clicked cell, and OK draws it there as one undo
// step. The left button's click draws in the chosen colour, the right
// button's in the other. Glyphs are rendered without anti-aliasing: a pixel
// is black or white, nothing between.

#include "Tool.h"

#include <QFont>
#include <QString>

#include <optional>

// The cells the text covers with its top-left corner at `at`.
tamvero::Cells TextCells(const QString& text, const QFont& font, tamvero::Cell at);

class TextTool : public Tool {
public:
    TextTool();

    void Press(ToolCanvas& canvas, const PointerEvent& event) override;
    void Move(ToolCanvas& /*canvas*/, const PointerEvent& /*event*/) override {}
    void Release(ToolCanvas& canvas, const PointerEvent& event) override;
    void Cancel() override { click_.reset(); }

private:
    struct Click {
        ToolCanvas* canvas;
        Qt::MouseButton button;
        tamvero::Colour colour;
        tamvero::Cell cell;
    };
    void AskAndDraw(const Click& click);

    std::optional<Click> click_;
    // The box offers again what it was last given, for the run.
    QString text_;
    QFont font_;
};
