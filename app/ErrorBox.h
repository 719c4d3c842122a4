#pragma once
// The one place where a failed command is shown.

#include <QString>

#include <functional>

class QWidget;

// A modal critical message box captioned with the application's title, with
// an OK button, showing the message with tamvero::WithFullStop's full stop.
void ShowErrorBox(QWidget* parent, const QString& message);

// Runs one command. A failure ends the command and is shown in the error box,
// so no exception ever reaches the event loop; what the command did before
// the failure stays done.
void RunCommand(QWidget* parent, const std::function<void()>& command);
