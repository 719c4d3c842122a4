#pragma once
// The one place where a failed command is shown.

#include "Messages.h"

#include <QString>

#include <functional>

class QWidget;

// A modal critical message box captioned with the application's title, with
// an OK button, showing the message with tamvero::WithFullStop's full stop.
// It is at least CaptionWidth(title) wide.
void ShowErrorBox(QWidget* parent, const QString& message);

// The width a window needs so that a window manager's title bar shows
// `title` whole: the title in a bold face at 11 points or the window font's
// size if larger (title bars draw captions bolder and often larger than the
// window font), beside the window's icon and its three buttons.
int CaptionWidth(const QString& title);

// Runs one command, `task` saying what it does. A failure ends the command
// and is shown in the error box (tamvero::FailureText's words), so no
// exception ever reaches the event loop; what the command did before the
// failure stays done. True when the command ended without one.
bool RunCommand(QWidget* parent, tamvero::Task task, const std::function<void()>& command);
