#include "ErrorBox.h"

#include "Application.h"
#include "Messages.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

#include <algorithm>
#include <exception>

int CaptionWidth(const QString& title)
{
    LoadBoldFace();
    QFont font = QApplication::font();
    font.setBold(true);
    font.setPointSizeF(std::max(font.pointSizeF(), 11.0));
    const QFontMetrics metrics(font);
    // The icon and the buttons are about a line high and square; a line's
    // height on each side is the title bar's padding.
    constexpr int kIconAndButtons = 4;
    constexpr int kPadding = 2;
    return metrics.horizontalAdvance(title) + (kIconAndButtons + kPadding) * metrics.height();
}

void ShowErrorBox(QWidget* parent, const QString& message)
{
    const QString shown = QString::fromStdString(tamvero::WithFullStop(message.toStdString()));
    QMessageBox box(QMessageBox::Critical, kApplicationTitle, shown, QMessageBox::Ok, parent);
    // Qt fits the box to its text and to the title in the window font only,
    // so a short message gave a box whose title bar cut the caption to
    // "Tam...00". The box fixes its own size whenever it lays itself out, so
    // the width goes in as a spacer across the bottom of its layout.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(CaptionWidth(box.windowTitle()), 0, QSizePolicy::Minimum,
                                      QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    box.exec();
}

bool RunCommand(QWidget* parent, tamvero::Task task, const std::function<void()>& command)
{
    try {
        command();
        return true;
    } catch (const std::exception& error) {
        ShowErrorBox(parent, QString::fromStdString(tamvero::FailureText(error, task)));
    } catch (...) {
        ShowErrorBox(parent, QString::fromStdString(tamvero::UnknownFailureText(task)));
    }
    return false;
}
