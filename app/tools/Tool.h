#pragma once
// The drawing tools. The zoomed view under the mouse hands each press, move
// and release to the tool chosen in the Tools menu, with itself as the
// canvas; the tool decides what it paints there. A new tool is one class
// behind this interface, listed once in Toolbox.cpp.

#include "PhoneDocument.h"
#include "Shapes.h"

#include <QString>
#include <Qt>

#include <functional>
#include <optional>

class QWidget;

// What a tool may do to the page whose view it works in.
class ToolCanvas {
public:
    virtual const tamvero::PhoneDocument& Document() const = 0;
    // The colour chosen under "Цвет", read at the moment of asking.
    virtual tamvero::Colour ChosenColour() const = 0;

    // A stroke paints cell by cell, each at once; from StartStroke to
    // FinishStroke it is one undo step. AbandonStroke instead takes back
    // every cell it painted, leaving no step.
    virtual void StartStroke() = 0;
    virtual void DrawCell(tamvero::Cell cell, tamvero::Colour colour) = 0;
    virtual void FinishStroke() = 0;
    virtual void AbandonStroke() = 0;
    // A change made at once, one undo step named `stepName` (nothing when it
    // changes no pixel).
    virtual void Change(const QString& stepName,
                        const std::function<void(tamvero::PhoneDocument&)>& change) = 0;

    // Cells shown over the picture in `colour` (a live outline), until
    // replaced or cleared; row by row, as the drawing layer gives them. They
    // change nothing.
    virtual void ShowPreview(tamvero::Cells cells, tamvero::Colour colour) = 0;
    virtual void ClearPreview() = 0;

    // The view itself: the parent of a tool's dialog.
    virtual QWidget* Widget() = 0;

protected:
    ~ToolCanvas() = default;
};

// One mouse event, with the cell under the pointer.
struct PointerEvent {
    tamvero::Cell cell;
    Qt::MouseButton button;    // the button pressed or released; none for a move
    Qt::MouseButtons buttons;  // the buttons held after the event
    Qt::KeyboardModifiers modifiers;
};

class Tool {
public:
    virtual ~Tool() = default;

    virtual void Press(ToolCanvas& canvas, const PointerEvent& event) = 0;
    virtual void Move(ToolCanvas& canvas, const PointerEvent& event) = 0;
    virtual void Release(ToolCanvas& canvas, const PointerEvent& event) = 0;

    // A shape or a line being dragged: Escape and Shift then go to the tool.
    virtual bool Dragging() const { return false; }
    // Escape, or another tool chosen: a drag in progress ends and leaves the
    // page as it was before the press.
    virtual void Cancel() {}
    // Shift pressed or released while the pointer stands still.
    virtual void ModifiersChanged(Qt::KeyboardModifiers /*modifiers*/) {}
};

// Black for white and white for black: what the right button draws with the
// tools that have a second colour.
inline tamvero::Colour OtherColour(tamvero::Colour colour)
{
    return colour == tamvero::Colour::Black ? tamvero::Colour::White : tamvero::Colour::Black;
}

// The colour a press of `button` draws with a two-colour tool: the chosen
// one with the left button, the other with the right, none with the rest.
inline std::optional<tamvero::Colour> ButtonColour(const ToolCanvas& canvas, Qt::MouseButton button)
{
    if (button == Qt::LeftButton)
        return canvas.ChosenColour();
    if (button == Qt::RightButton)
        return OtherColour(canvas.ChosenColour());
    return std::nullopt;
}
