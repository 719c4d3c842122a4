#include "FrameCountBox.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QRegularExpression>

#include <algorithm>

namespace {

constexpr int kMinimum = 0;
constexpr int kMaximum = 255;

const QRegularExpression& WholeNumber()
{
    static const QRegularExpression pattern(QStringLiteral("^\\s*([+-]?)(\\d+)\\s*$"));
    return pattern;
}

// What may stand in the box while the user is typing.
const QRegularExpression& PartOfWholeNumber()
{
    static const QRegularExpression pattern(QStringLiteral("^\\s*[+-]?\\d*\\s*$"));
    return pattern;
}

// The box's own undo and redo of its typing, as in any text field.
bool IsUndo(const QKeyEvent& key)
{
    return key.matches(QKeySequence::Undo) ||
           ((key.modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier &&
            key.key() == Qt::Key_Z);
}

bool IsRedo(const QKeyEvent& key)
{
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    return key.matches(QKeySequence::Redo) ||
           (modifiers == Qt::ControlModifier && key.key() == Qt::Key_Y) ||
           (modifiers == (Qt::ControlModifier | Qt::ShiftModifier) && key.key() == Qt::Key_Z);
}

// A key the box itself acts on, before any shortcut of the window.
bool KeepsKey(const QKeyEvent& key)
{
    if (IsUndo(key) || IsRedo(key))
        return true;
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    if (modifiers != Qt::NoModifier && modifiers != Qt::ShiftModifier)
        return false;  // Ctrl+Left, Ctrl+Shift+I and the like are the window's
    switch (key.key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Backspace:
    case Qt::Key_Delete: return true;
    default:
        // Every key that types something: a digit or a sign goes in, and a
        // letter is refused here rather than choosing a tool behind the box.
        return !key.text().isEmpty() && key.text().at(0).isPrint();
    }
}

}  // namespace

FrameCountBox::FrameCountBox(int start, QWidget* parent)
    : QSpinBox(parent)
{
    setRange(kMinimum, kMaximum);
    setSingleStep(1);
    setValue(start);
}

int FrameCountBox::ClampedCount(const QString& text)
{
    const QRegularExpressionMatch match = WholeNumber().match(text);
    if (!match.hasMatch())
        return 0;
    bool ok = false;
    const qlonglong number = text.trimmed().toLongLong(&ok);
    if (!ok)  // more digits than a 64-bit number holds: far beyond either limit
        return match.captured(1) == QLatin1String("-") ? kMinimum : kMaximum;
    return static_cast<int>(std::clamp<qlonglong>(number, kMinimum, kMaximum));
}

bool FrameCountBox::event(QEvent* event)
{
    // The line edit inside claims every printable key and its own editing
    // shortcuts before the window's shortcuts are looked up; let it claim
    // only the keys above.
    if (event->type() == QEvent::ShortcutOverride && !KeepsKey(*static_cast<QKeyEvent*>(event))) {
        event->ignore();
        return true;
    }
    return QSpinBox::event(event);
}

void FrameCountBox::keyPressEvent(QKeyEvent* event)
{
    if (IsUndo(*event)) {
        lineEdit()->undo();
        return;
    }
    if (IsRedo(*event)) {
        lineEdit()->redo();
        return;
    }
    QSpinBox::keyPressEvent(event);
}

QValidator::State FrameCountBox::validate(QString& text, int& /*position*/) const
{
    if (WholeNumber().match(text).hasMatch()) {
        bool ok = false;
        const qlonglong number = text.trimmed().toLongLong(&ok);
        return ok && number >= kMinimum && number <= kMaximum ? QValidator::Acceptable
                                                              : QValidator::Intermediate;
    }
    // "", "+" and "-" on the way to a number.
    return PartOfWholeNumber().match(text).hasMatch() ? QValidator::Intermediate
                                                      : QValidator::Invalid;
}

void FrameCountBox::fixup(QString& input) const { input = QString::number(ClampedCount(input)); }

int FrameCountBox::valueFromText(const QString& text) const { return ClampedCount(text); }
