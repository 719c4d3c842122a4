#pragma once
// How a file name chosen in the window reaches the libraries below it.

#include <QDir>
#include <QString>

#include <string>

// The libraries take names as UTF-8 text, which the platform seam turns into
// the system's own form (UTF-16 on Windows). QFile::encodeName would give the
// ANSI code page on Windows and lose every character outside it.
// The names go in with the system's own separators, so that every message
// naming a file shows it as the user knows it (C:\Users\..., not C:/Users/...),
// whether it came from a dialog, a drop or the command line.
inline std::string Utf8FileName(const QString& name)
{
    return QDir::toNativeSeparators(name).toStdString();
}
