#pragma once
// What the program entry and the tests set up before the first window: the
// application's title and the window font.

#include "Messages.h"

#include <QImage>
#include <QString>

// The title names the application and is the caption of every error box.
inline const QString kApplicationTitle = QString::fromUtf8(tamvero::kProgramTitle);

// Sets the title and the font and registers the built-in pictures. Call once,
// after the QApplication exists.
void SetUpApplication();

// The window font: Tahoma 8 pt from Debian's fonts-wine, which renders
// Cyrillic crisply and matches the widths the window's layout was made for;
// DejaVu Sans 8 pt when that package is missing.
void SetUpWindowFont();

// One of the program's own pictures, of a known format.
QImage ReadResourceImage(const QString& path, const char* format);

// The handset picture (:/handset.bmp, 24 bits a pixel) as RGB32.
QImage ReadHandsetPicture();
