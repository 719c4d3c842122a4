#include "FrameCountBox.h"

#include <QKeyEvent>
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

// A key the box itself acts on, before any shortcut of the window.
bool KeepsKey(const QKeyEvent& key)
{
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    if (modifiers != Qt::NoModifier && modifiers != Qt::ShiftModifier)
        return false;  // Ctrl+Z, Ctrl+Left and the like are the window's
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
    case Qt::Key_Delete:
    case Qt::Key_Plus:
    case Qt::Key_Minus:
    case Qt::Key_Space: return true;
    default: return key.key() >= Qt::Key_0 && key.key() <= Qt::Key_9;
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
