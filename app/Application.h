#pragma once
// What the program entry and the tests set up before the first window: the
// application's title and the window font.

#include "Messages.h"

#include <QImage>
#include <QString>

#include <functional>

class QPainter;
class QRect;

// The title names the application and is the caption of every error box.
inline const QString kApplicationTitle = QString::fromUtf8(tamvero::kProgramTitle);

// Sets the title and the font and registers the built-in pictures. Call once,
// after the QApplication exists.
void SetUpApplication();

// The window font: Tahoma 8 pt from Debian's fonts-wine, which renders
// Cyrillic crisply and matches the widths the window's layout was made for;
// DejaVu Sans 8 pt when that package is missing.
void SetUpWindowFont();

// Tahoma's bold face from fonts-wine (Windows has its own), loaded on first
// use to spare the start-up: call it before a bold text is measured or shown.
void LoadBoldFace();

// One of the program's own pictures, of a known format.
QImage ReadResourceImage(const QString& path, const char* format);

// The handset picture (:/handset.bmp, 24 bits a pixel) as RGB32.
QImage ReadHandsetPicture();

// Calls `draw`, which paints within `area`, once for each rectangle of the
// part being painted, under a clip of that rectangle alone, and each piece at
// most `rows` high unless that is 0: the same pixels as one call. Qt's raster
// engine hands a blend of 96 spans or more to a pool of threads, and under a
// clip with a hole (an opaque view inside a frame, the actual-size image over
// the handset) each row of a tall edge is a span: drawn whole, the window's
// first paint started seven threads and woke them for every edge, a tenth of
// the start-up's CPU. Under a clip of one rectangle it draws lines and
// unscaled pictures on this thread; a scaled picture needs the rows limited.
void DrawPiecewise(QPainter* painter, const QRect& area, int rows,
                   const std::function<void()>& draw);
