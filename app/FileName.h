#pragma once
// How a file name chosen in the window reaches the libraries below it.

#include <QString>

#include <string>

// The libraries take names as UTF-8 text, which the platform seam turns into
// the system's own form (UTF-16 on Windows). QFile::encodeName would give the
// ANSI code page on Windows and lose every character outside it.
inline std::string Utf8FileName(const QString& name) { return name.toStdString(); }
