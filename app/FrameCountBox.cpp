#include "FrameCountBox.h"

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
