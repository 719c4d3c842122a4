#include "Application.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QIcon>
#include <QImageReader>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <QPixmap>
#include <qdrawutil.h>
#include <QGroupBox>
#include <QProxyStyle>
#include <QResource>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace {

// fontconfig does not see the fonts of fonts-wine, so they are loaded by path.
constexpr const char* kWineFonts = "/usr/share/wine/fonts/";

bool LoadFont(const QString& fileName)
{
    const QString path = QString::fromLatin1(kWineFonts) + fileName;
    return QFile::exists(path) && QFontDatabase::addApplicationFont(path) >= 0;
}

// Qt's common style reads the arrows of a toolbar's or menu bar's extension
// button, which QMenuBar's constructor asks for, leaving Qt to guess their
// format; guessing loads every image plugin, a few milliseconds of a start-up
// that never shows them. This gives the same pictures, read as the PNGs they
// are; everything else is the platform's style.
class StartUpStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    QIcon standardIcon(StandardPixmap pixmap, const QStyleOption* option,
                       const QWidget* widget) const override
    {
        const bool rtl =
            (widget != nullptr ? widget->layoutDirection() : QGuiApplication::layoutDirection()) ==
            Qt::RightToLeft;
        QString name;
        std::array<int, 3> sizes{};
        if (pixmap == SP_ToolBarHorizontalExtensionButton) {
            name =
                rtl ? QStringLiteral("toolbar-ext-h-rtl-%1") : QStringLiteral("toolbar-ext-h-%1");
            sizes = {8, 16, 32};
        } else if (pixmap == SP_ToolBarVerticalExtensionButton) {
            name = QStringLiteral("toolbar-ext-v-%1");
            sizes = {5, 10, 20};
        } else {
            return QProxyStyle::standardIcon(pixmap, option, widget);
        }
        QIcon icon;
        for (const int size : sizes)
            icon.addPixmap(QPixmap::fromImage(
                ReadResourceImage(QStringLiteral(":/qt-project.org/styles/commonstyle/images/") +
                                      name.arg(size) + QStringLiteral(".png"),
                                  "png")));
        return icon;
    }

    // Fusion draws a group box's frame from a picture of its own, loaded by
    // name with the format left to guess: the same plugin loading, at the
    // first paint. The same picture and border, its format named.
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        if (element == PE_FrameTabWidget) {
            DrawPiecewise(painter, option->rect, 0,
                          [&] { QProxyStyle::drawPrimitive(element, option, painter, widget); });
            return;
        }
        if (element != PE_FrameGroupBox || baseStyle()->name() != QLatin1String("fusion")) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        static const QPixmap frame = QPixmap::fromImage(ReadResourceImage(
            QStringLiteral(":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png"),
            "png"));
        constexpr int kTopMargin = 3;  // Fusion's, below the title
        const auto* box = qobject_cast<const QGroupBox*>(widget);
        const int top = box != nullptr && !box->isCheckable() && box->title().isEmpty()
                            ? kTopMargin
                            : std::max(pixelMetric(PM_ExclusiveIndicatorHeight, option, widget),
                                       option->fontMetrics.height()) +
                                  kTopMargin;
        const QRect framed = option->rect.adjusted(0, top, 0, 0);
        // Its stretched edges are blended span by span whatever the clip.
        DrawPiecewise(painter, framed, 40,
                      [&] { qDrawBorderPixmap(painter, framed, QMargins(6, 6, 6, 6), frame); });
    }
};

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

QImage ReadHandsetPicture()
{
    // Stored uncompressed (tamvero.qrc) and read here straight from the
    // program's data: unpacking it and Qt's reader, which goes through masks
    // and shifts for every pixel, took as long as building half the window.
    const QString path = QStringLiteral(":/handset.bmp");
    const QResource resource(path);
    const auto* bytes = resource.data();
    const qint64 size = resource.size();
    const auto u16 = [bytes](int at) { return bytes[at] | bytes[at + 1] << 8; };
    const auto u32 = [bytes](int at) {
        return static_cast<qint64>(static_cast<quint32>(bytes[at] | bytes[at + 1] << 8 |
                                                        bytes[at + 2] << 16 | bytes[at + 3] << 24));
    };
    // Anything but an uncompressed, bottom-up 24-bit BMP goes to Qt's reader.
    constexpr int kHeaderSize = 54;
    if (resource.compressionAlgorithm() != QResource::NoCompression || bytes == nullptr ||
        size < kHeaderSize || bytes[0] != 'B' || bytes[1] != 'M' || u16(26) != 1 || u16(28) != 24 ||
        u32(30) != 0)
        return ReadResourceImage(path, "bmp");
    const qint64 offset = u32(10);
    const qint64 width = u32(18);
    const qint64 height = u32(22);
    const qint64 stride = (width * 3 + 3) / 4 * 4;
    if (width < 1 || height < 1 || width > 4096 || height > 4096 || offset < kHeaderSize ||
        offset + stride * height > size)
        return ReadResourceImage(path, "bmp");
    QImage picture(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
    for (qint64 y = 0; y < height; ++y) {
        const uchar* in = bytes + offset + (height - 1 - y) * stride;
        auto* out = reinterpret_cast<QRgb*>(picture.scanLine(static_cast<int>(y)));
        for (qint64 x = 0; x < width; ++x, in += 3)
            out[x] = qRgb(in[2], in[1], in[0]);
    }
    return picture;
}

void DrawPiecewise(QPainter* painter, const QRect& area, int rows,
                   const std::function<void()>& draw)
{
    // Bands of 40 rows when the clip is unknown: a frame's outline has two
    // vertical edges, so a band is at most 82 spans.
    constexpr int kBandRows = 40;
    const int bandRows = rows > 0 ? rows : kBandRows;
    // Kept apart: a region would merge touching bands back into one.
    const auto split = [](const QRect& rect, int most, std::vector<QRect>& into) {
        for (int top = rect.top(); top <= rect.bottom(); top += most)
            into.emplace_back(rect.left(), top, rect.width(),
                              std::min(most, rect.bottom() + 1 - top));
    };
    std::vector<QRect> pieces;
    split(area, bandRows, pieces);
    // The region being painted, less what opaque widgets cover, is the
    // engine's system clip, in device pixels.
    const QPaintEngine* engine = painter->paintEngine();
    const QTransform toDevice = painter->deviceTransform();
    if (engine != nullptr && !engine->systemClip().isEmpty() &&
        toDevice.type() <= QTransform::TxTranslate) {
        const QRegion shown =
            engine->systemClip().translated(-qRound(toDevice.dx()), -qRound(toDevice.dy())) & area;
        std::vector<QRect> parts;
        for (const QRect& part : shown)
            split(part, rows > 0 ? rows : part.height(), parts);
        if (parts.size() <= pieces.size())
            pieces = std::move(parts);
    }
    for (const QRect& piece : pieces) {
        painter->save();
        painter->setClipRect(piece, Qt::IntersectClip);
        draw();
        painter->restore();
    }
}

void LoadBoldFace()
{
    // Only the About box and the error box's caption width use it.
    static const bool loaded = LoadFont(QStringLiteral("tahomabd.ttf"));
    static_cast<void>(loaded);
}

void SetUpWindowFont()
{
    // Windows has Tahoma; elsewhere fonts-wine brings it.
#ifdef Q_OS_WIN
    const bool tahoma = true;
#else
    const bool tahoma = LoadFont(QStringLiteral("tahoma.ttf"));
#endif
    QFont font(tahoma ? QStringLiteral("Tahoma") : QStringLiteral("DejaVu Sans"), 8);
    QApplication::setFont(font);
}

void SetUpApplication()
{
    RegisterResources();
    QApplication::setStyle(new StartUpStyle(QStyleFactory::create(QApplication::style()->name())));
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
