#include "ErrorBox.h"

#include "Application.h"
#include "Messages.h"

#include <QMessageBox>

#include <exception>

void ShowErrorBox(QWidget* parent, const QString& message)
{
    const QString shown = QString::fromStdString(tamvero::WithFullStop(message.toStdString()));
    QMessageBox box(QMessageBox::Critical, kApplicationTitle, shown, QMessageBox::Ok, parent);
    box.exec();
}

void RunCommand(QWidget* parent, const std::function<void()>& command)
{
    try {
        command();
    } catch (const std::exception& error) {
        // tamvero::Error (IoError, PictureError) carries the text the user
        // sees; it is a std::exception, as is bad_alloc.
        ShowErrorBox(parent, QString::fromStdString(error.what()));
    }
}
