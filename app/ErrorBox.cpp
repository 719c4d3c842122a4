#include "ErrorBox.h"

#include "Application.h"

#include <QMessageBox>

#include <exception>

QString WithFullStop(const QString& message)
{
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + QLatin1Char('.');
    return message;
}

void ShowErrorBox(QWidget* parent, const QString& message)
{
    QMessageBox box(QMessageBox::Critical, kApplicationTitle, WithFullStop(message),
                    QMessageBox::Ok, parent);
    box.exec();
}

void RunCommand(QWidget* parent, const std::function<void()>& command)
{
    try {
        command();
    } catch (const std::exception& error) {
        // tamvero::IoError (saving) and tamvero::PictureError (loading) carry
        // the texts the user sees; both are std::exceptions, as is bad_alloc.
        ShowErrorBox(parent, QString::fromStdString(error.what()));
    }
}
