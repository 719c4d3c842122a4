#include "Application.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>

namespace {

// fontconfig does not see the fonts of fonts-wine, so they are loaded by path.
constexpr const char* kWineFonts = "/usr/share/wine/fonts/";

bool LoadFont(const QString& fileName)
{
    const QString path = QString::fromLatin1(kWineFonts) + fileName;
    return QFile::exists(path) && QFontDatabase::addApplicationFont(path) >= 0;
}

}  // namespace

// Q_INIT_RESOURCE must stand outside any namespace. The resources live in a
// static library, whose registration the linker would otherwise drop.
static void RegisterResources() { Q_INIT_RESOURCE(tamvero); }

QImage ReadResourceImage(const QString& path, const char* format)
{
    // Left to guess, Qt's reader would load every image plugin it has to ask
    // each whether it knows the file, which costs milliseconds at start-up.
    QImageReader reader(path, format);
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

void SetUpWindowFont()
{
    // Windows has Tahoma; elsewhere fonts-wine brings it.
#ifdef Q_OS_WIN
    const bool tahoma = true;
#else
    const bool tahoma = LoadFont(QStringLiteral("tahoma.ttf"));
#endif
    LoadFont(QStringLiteral("tahomabd.ttf"));  // the bold face, for bold labels
    QFont font(tahoma ? QStringLiteral("Tahoma") : QStringLiteral("DejaVu Sans"), 8);
    QApplication::setFont(font);
}

void SetUpApplication()
{
    RegisterResources();
    // No display name: once one is set, Qt's X11 and Wayland windows append
    // it to every other title ("About . . . — name"), and each box's title
    // is to be its caption alone.
    SetUpWindowFont();
    // The sizes a title bar and a task switcher use; the larger ones are
    // installed for the desktop's menus. Naming the format spares Qt from
    // loading every image plugin to guess it, which would slow the start.
    QIcon icon;
    for (int size : {32, 48, 64})
        icon.addPixmap(QPixmap::fromImage(
            ReadResourceImage(QStringLiteral(":/icons/tamvero-%1.png").arg(size), "png")));
    QApplication::setWindowIcon(icon);
}
