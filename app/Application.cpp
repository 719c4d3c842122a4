#include "Application.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QIcon>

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

void SetUpWindowFont()
{
    const bool tahoma = LoadFont(QStringLiteral("tahoma.ttf"));
    LoadFont(QStringLiteral("tahomabd.ttf"));  // the bold face, for bold labels
    QFont font(tahoma ? QStringLiteral("Tahoma") : QStringLiteral("DejaVu Sans"), 8);
    QApplication::setFont(font);
}

void SetUpApplication()
{
    RegisterResources();
    // The window title equals the display name, so that X11 shows it alone
    // and not as "title - name".
    QApplication::setApplicationDisplayName(kApplicationTitle);
    SetUpWindowFont();
    QIcon icon;
    for (int size : {32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/tamvero-%1.png").arg(size));
    QApplication::setWindowIcon(icon);
}
