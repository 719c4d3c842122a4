// Draws the editor's artwork: the handset picture behind the actual-size
// previews (handset.bmp) and the program's icon (icons/tamvero-N.png).
// Everything is painted here from simple shapes; nothing is traced from a
// photograph.
//
//   make_artwork OUTDIR     writes OUTDIR/handset.bmp and OUTDIR/icons/*
//
// The handset picture has to meet exact pixel rules, because the editor
// lays the documents over it and recolours it: the background is exactly
// (0, 0, 0) outside the handset, no pixel of the handset itself is exactly
// (0, 0, 0), and the display is pure white at exactly columns 27..129 and rows
// 85..148 with no other pure white pixel. They are enforced after painting
// and checked before anything is written.

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QString>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 334;
// The handset's extent (inclusive) and the white display (inclusive).
constexpr int kBodyLeft = 2, kBodyRight = 154, kBodyTop = 4, kBodyBottom = 327;
constexpr int kDisplayLeft = 27, kDisplayRight = 129, kDisplayTop = 85, kDisplayBottom = 148;

// Edge pixels are blended against this grey rather than black: the black
// background becomes the window's light face colour, and a fringe fading to
// black would show as a jagged dark seam.
const QColor kMatte(150, 151, 153);
// Pixels covered less than this (of 255) by the handset count as background.
constexpr int kCoverageThreshold = 40;

QColor Grey(int v) { return QColor(v, v, std::min(255, v + 3)); }

QLinearGradient Vertical(qreal top, qreal bottom,
                         std::initializer_list<std::pair<qreal, QColor>> stops)
{
    QLinearGradient g(0, top, 0, bottom);
    for (const auto& [at, colour] : stops)
        g.setColorAt(at, colour);
    return g;
}

QPainterPath Rounded(const QRectF& r, qreal rx, qreal ry)
{
    QPainterPath p;
    p.addRoundedRect(r, rx, ry);
    return p;
}

// A key cap: dark rim, shaded face, a highlight along its top edge.
void DrawKey(QPainter& p, const QRectF& r, qreal radius, const QColor& light, const QColor& dark,
             const QColor& rim)
{
    p.setPen(Qt::NoPen);
    p.setBrush(rim);
    p.drawPath(Rounded(r, radius, radius));
    const QRectF face = r.adjusted(1, 1, -1, -1);
    p.setBrush(Vertical(face.top(), face.bottom(),
                        {{0.0, light}, {0.55, light.darker(106)}, {1.0, dark}}));
    p.drawPath(Rounded(face, radius - 1, radius - 1));
    QColor shine(255, 255, 255, 150);
    p.setPen(QPen(shine, 1));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(face.left() + radius, face.top() + 0.5),
               QPointF(face.right() - radius, face.top() + 0.5));
}

// A small telephone receiver, for the call and end keys: a curved handle
// with a cup at either end, the cups facing down at angle 0.
void DrawReceiver(QPainter& p, QPointF centre, qreal angle, const QColor& colour)
{
    p.save();
    p.translate(centre);
    p.rotate(angle);
    p.setPen(QPen(colour, 1.8, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    QPainterPath handle;
    handle.moveTo(-4.6, -0.2);
    handle.quadTo(0, -3.6, 4.6, -0.2);
    p.drawPath(handle);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    for (qreal side : {-1.0, 1.0}) {
        p.save();
        p.translate(side * 4.9, 0.9);
        p.rotate(side * 30);
        p.drawRoundedRect(QRectF(-1.9, -1.5, 3.8, 3.0), 1.0, 1.0);
        p.restore();
    }
    p.restore();
}

void DrawArrow(QPainter& p, QPointF tip, qreal direction, const QColor& colour)
{
    QPainterPath a;
    a.moveTo(tip);
    a.lineTo(tip.x() - 4.5, tip.y() - 4.0 * direction);
    a.lineTo(tip.x() + 4.5, tip.y() - 4.0 * direction);
    a.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(a);
}

// The colours the keys share: their rim and the legends printed on them.
const QColor kKeyRim(92, 96, 103);
const QColor kLegend(44, 48, 54);

// The outer rim, then the brushed metal face, shaded as a gently rounded bar.
void PaintBody(QPainter& p)
{
    const QRectF body(kBodyLeft, kBodyTop, kBodyRight - kBodyLeft + 1, kBodyBottom - kBodyTop + 1);
    const QPainterPath bodyPath = Rounded(body, 21, 26);

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(66, 69, 74));
    p.drawPath(bodyPath);
    const QRectF face = body.adjusted(1.3, 1.3, -1.3, -1.3);
    QLinearGradient metal(face.left(), 0, face.right(), 0);
    metal.setColorAt(0.00, Grey(120));
    metal.setColorAt(0.05, Grey(176));
    metal.setColorAt(0.22, Grey(214));
    metal.setColorAt(0.48, Grey(232));
    metal.setColorAt(0.72, Grey(214));
    metal.setColorAt(0.93, Grey(168));
    metal.setColorAt(1.00, Grey(116));
    p.setBrush(metal);
    p.drawPath(Rounded(face, 20, 25));
    // Light from above: a soft sheen at the top, a little shade at the foot.
    p.setBrush(Vertical(face.top(), face.bottom(),
                        {{0.0, QColor(255, 255, 255, 70)},
                         {0.12, QColor(255, 255, 255, 0)},
                         {0.85, QColor(0, 0, 0, 0)},
                         {1.0, QColor(0, 0, 0, 45)}}));
    p.drawPath(Rounded(face, 20, 25));
    // A bevel line just inside the rim.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 255, 255, 95), 1));
    p.drawPath(Rounded(face.adjusted(1.5, 1.5, -1.5, -1.5), 18.5, 23.5));
}

// The earpiece: a dark slot with a lit lower lip.
void PaintEarpiece(QPainter& p)
{
    const QRectF ear(57, 27, 43, 6);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 120));
    p.drawPath(Rounded(ear.translated(0, 1), 3, 3));
    p.setBrush(
        Vertical(ear.top(), ear.bottom(), {{0.0, QColor(28, 30, 34)}, {1.0, QColor(62, 65, 70)}}));
    p.drawPath(Rounded(ear, 3, 3));
    p.setBrush(QColor(92, 96, 102));
    for (int i = 0; i < 7; ++i)
        p.drawEllipse(QPointF(63.5 + i * 5.0, 30.0), 0.9, 0.9);
}

// The display window: a chrome ring around a dark glass bezel, framing the
// white display.
void PaintDisplayWindow(QPainter& p)
{
    const QRectF ring(13, 61, 131, 104);
    p.setBrush(Vertical(ring.top(), ring.bottom(),
                        {{0.0, Grey(246)}, {0.5, Grey(150)}, {1.0, Grey(225)}}));
    p.drawPath(Rounded(ring, 11, 11));
    const QRectF bezel = ring.adjusted(2, 2, -2, -2);
    p.setBrush(Vertical(
        bezel.top(), bezel.bottom(),
        {{0.0, QColor(46, 50, 57)}, {0.5, QColor(26, 28, 33)}, {1.0, QColor(18, 19, 23)}}));
    p.drawPath(Rounded(bezel, 9, 9));
    // A faint reflection across the glass's upper left.
    QPainterPath glare;
    glare.moveTo(bezel.left() + 4, bezel.top() + 2);
    glare.lineTo(bezel.left() + 62, bezel.top() + 2);
    glare.lineTo(bezel.left() + 20, bezel.bottom() - 2);
    glare.lineTo(bezel.left() + 4, bezel.bottom() - 2);
    glare.closeSubpath();
    p.setClipPath(Rounded(bezel.adjusted(1, 1, -1, -1), 8, 8));
    p.setBrush(QColor(255, 255, 255, 14));
    p.drawPath(glare);
    p.setClipping(false);
    // The panel's edge, a hair lighter than the glass, framing the white.
    p.setBrush(QColor(62, 66, 74));
    p.drawRect(QRectF(kDisplayLeft - 1, kDisplayTop - 1, kDisplayRight - kDisplayLeft + 3,
                      kDisplayBottom - kDisplayTop + 3));
}

// The soft keys, the call and end keys and the navigation key.
void PaintControlKeys(QPainter& p)
{
    // Soft keys, each with a short bar.
    for (const QRectF& soft : {QRectF(15, 171, 38, 13), QRectF(104, 171, 38, 13)}) {
        DrawKey(p, soft, 6, Grey(244), Grey(196), kKeyRim);
        p.setPen(QPen(kLegend, 1.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(soft.center().x() - 6, soft.center().y() + 0.2),
                   QPointF(soft.center().x() + 6, soft.center().y() + 0.2));
    }
    // Call and end keys.
    const QRectF call(15, 190, 38, 16), end(104, 190, 38, 16);
    DrawKey(p, call, 7, QColor(126, 214, 118), QColor(40, 142, 52), QColor(36, 96, 42));
    DrawKey(p, end, 7, QColor(242, 122, 110), QColor(176, 36, 34), QColor(120, 30, 30));
    DrawReceiver(p, call.center() + QPointF(0, 0.5), -35, QColor(250, 255, 248));
    DrawReceiver(p, end.center() + QPointF(0, 1.0), 0, QColor(255, 248, 246));

    // Navigation key: a ring in a groove, with up and down arrows.
    const QPointF nav(78.5, 189.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(86, 90, 97));
    p.drawEllipse(nav, 21.5, 19.5);
    QRadialGradient dome(nav + QPointF(-5, -7), 30);
    dome.setColorAt(0.0, Grey(252));
    dome.setColorAt(0.6, Grey(214));
    dome.setColorAt(1.0, Grey(170));
    p.setBrush(dome);
    p.drawEllipse(nav, 20.2, 18.2);
    p.setBrush(QColor(255, 255, 255, 110));
    p.drawEllipse(nav, 8.5, 7.5);
    p.setBrush(Vertical(nav.y() - 7, nav.y() + 7, {{0.0, Grey(196)}, {1.0, Grey(236)}}));
    p.drawEllipse(nav, 7.5, 6.5);
    DrawArrow(p, nav + QPointF(0, -16.0), -1.0, kLegend);
    DrawArrow(p, nav + QPointF(0, 16.0), 1.0, kLegend);
}

// The keypad: four rows of three, with their legends.
void PaintKeypad(QPainter& p)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    font.setBold(true);
    font.setHintingPreference(QFont::PreferFullHinting);
    p.setFont(font);
    const std::array<const char*, 12> labels{"1", "2", "3", "4", "5", "6",
                                             "7", "8", "9", "*", "0", "#"};
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 3; ++col) {
            const QRectF key(16 + col * 43, 219 + row * 22, 39, 18);
            DrawKey(p, key, 7, Grey(248), Grey(198), kKeyRim);
            p.setPen(kLegend);
            const QString text =
                QString::fromLatin1(labels[static_cast<std::size_t>(row * 3 + col)]);
            // The star is small and sits high in the font: larger, and lowered
            // to the digits' middle.
            if (text == QLatin1String("*")) {
                QFont star = font;
                star.setPixelSize(16);
                p.setFont(star);
                p.drawText(key.translated(0, 3.5), Qt::AlignCenter, text);
                p.setFont(font);
            } else {
                p.drawText(key.translated(0, 0.5), Qt::AlignCenter, text);
            }
        }
    }
}

void PaintMicrophone(QPainter& p)
{
    // Microphone hole.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 120));
    p.drawPath(Rounded(QRectF(72, 313, 13, 4), 2, 2));
    p.setBrush(QColor(40, 42, 46));
    p.drawPath(Rounded(QRectF(72, 312, 13, 4), 2, 2));
}

// The handset, painted with antialiasing onto a transparent layer; alpha is
// the coverage used to cut it out afterwards.
QImage PaintHandset()
{
    QImage layer(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    QPainter p(&layer);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    PaintBody(p);
    PaintEarpiece(p);
    PaintDisplayWindow(p);
    PaintControlKeys(p);
    PaintKeypad(p);
    PaintMicrophone(p);
    p.end();
    return layer;
}

int Fail(const char* what)
{
    std::fprintf(stderr, "make_artwork: %s\n", what);
    return 1;
}

// Cuts the handset out onto exact black and enforces the pixel rules.
QImage Flatten(const QImage& layer)
{
    QImage out(kWidth, kHeight, QImage::Format_RGB32);
    const QRgb matte = kMatte.rgb();
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const QRgb px = layer.pixel(x, y);  // premultiplied
            const int a = qAlpha(px);
            const bool inside =
                x >= kBodyLeft && x <= kBodyRight && y >= kBodyTop && y <= kBodyBottom;
            if (a < kCoverageThreshold || !inside) {
                out.setPixel(x, y, qRgb(0, 0, 0));
                continue;
            }
            const auto blend = [a](int premultiplied, int under) {
                return premultiplied + under * (255 - a) / 255;
            };
            int r = blend(qRed(px), qRed(matte));
            int g = blend(qGreen(px), qGreen(matte));
            int b = blend(qBlue(px), qBlue(matte));
            // No part of the handset may read as background.
            if (r == 0 && g == 0 && b == 0)
                r = g = b = 1;
            // Pure white belongs to the display alone.
            if (r == 255 && g == 255 && b == 255)
                r = g = b = 254;
            out.setPixel(x, y, qRgb(r, g, b));
        }
    }
    for (int y = kDisplayTop; y <= kDisplayBottom; ++y)
        for (int x = kDisplayLeft; x <= kDisplayRight; ++x)
            out.setPixel(x, y, qRgb(255, 255, 255));
    return out;
}

// Returns null when every rule holds, else the first broken one.
const char* CheckHandset(const QImage& img)
{
    if (img.width() != kWidth || img.height() != kHeight)
        return "handset picture has the wrong size";
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const QRgb px = img.pixel(x, y) & 0xffffff;
            const bool display =
                x >= kDisplayLeft && x <= kDisplayRight && y >= kDisplayTop && y <= kDisplayBottom;
            const bool inside =
                x >= kBodyLeft && x <= kBodyRight && y >= kBodyTop && y <= kBodyBottom;
            if (display && px != 0xffffff)
                return "a display pixel is not pure white";
            if (!display && px == 0xffffff)
                return "pure white outside the display";
            if (!inside && px != 0)
                return "background outside the handset's extent is not exactly black";
        }
    }
    // The handset is one solid shape: along every row and column through it,
    // no exact black lies between its first and last pixel.
    for (int y = kBodyTop; y <= kBodyBottom; ++y) {
        int first = -1, last = -1;
        for (int x = 0; x < kWidth; ++x)
            if ((img.pixel(x, y) & 0xffffff) != 0) {
                if (first < 0)
                    first = x;
                last = x;
            }
        if (first < 0)
            return "a row of the handset is empty";
        for (int x = first; x <= last; ++x)
            if ((img.pixel(x, y) & 0xffffff) == 0)
                return "an exact black pixel inside the handset";
    }
    for (int x = kBodyLeft; x <= kBodyRight; ++x) {
        int first = -1, last = -1;
        for (int y = 0; y < kHeight; ++y)
            if ((img.pixel(x, y) & 0xffffff) != 0) {
                if (first < 0)
                    first = y;
                last = y;
            }
        if (first < 0)
            return "a column of the handset is empty";
        for (int y = first; y <= last; ++y)
            if ((img.pixel(x, y) & 0xffffff) == 0)
                return "an exact black pixel inside the handset";
    }
    // The handset reaches its stated extent on every side.
    const auto rowUsed = [&](int y) {
        for (int x = 0; x < kWidth; ++x)
            if ((img.pixel(x, y) & 0xffffff) != 0)
                return true;
        return false;
    };
    const auto colUsed = [&](int x) {
        for (int y = 0; y < kHeight; ++y)
            if ((img.pixel(x, y) & 0xffffff) != 0)
                return true;
        return false;
    };
    if (!rowUsed(kBodyTop) || !rowUsed(kBodyBottom) || !colUsed(kBodyLeft) || !colUsed(kBodyRight))
        return "the handset does not reach its extent";
    return nullptr;
}

void Put16(std::vector<std::uint8_t>& b, std::uint32_t v)
{
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& b, std::uint32_t v)
{
    Put16(b, v & 0xffff);
    Put16(b, v >> 16);
}

// A plain 24-bit BMP (BITMAPINFOHEADER, bottom-up rows), written by hand so
// the layout does not depend on an image library's choices.
bool WriteBmp24(const QImage& img, const QString& path)
{
    const std::uint32_t rowBytes = (static_cast<std::uint32_t>(img.width()) * 3 + 3) & ~3u;
    const std::uint32_t imageBytes = rowBytes * static_cast<std::uint32_t>(img.height());
    std::vector<std::uint8_t> b;
    b.push_back('B');
    b.push_back('M');
    Put32(b, 54 + imageBytes);
    Put32(b, 0);
    Put32(b, 54);
    Put32(b, 40);
    Put32(b, static_cast<std::uint32_t>(img.width()));
    Put32(b, static_cast<std::uint32_t>(img.height()));
    Put16(b, 1);
    Put16(b, 24);
    Put32(b, 0);  // BI_RGB
    Put32(b, imageBytes);
    Put32(b, 3780);  // 96 pixels per inch
    Put32(b, 3780);
    Put32(b, 0);
    Put32(b, 0);
    for (int y = img.height() - 1; y >= 0; --y) {
        const std::size_t start = b.size();
        for (int x = 0; x < img.width(); ++x) {
            const QRgb px = img.pixel(x, y);
            b.push_back(static_cast<std::uint8_t>(qBlue(px)));
            b.push_back(static_cast<std::uint8_t>(qGreen(px)));
            b.push_back(static_cast<std::uint8_t>(qRed(px)));
        }
        while (b.size() - start < rowBytes)
            b.push_back(0);
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(reinterpret_cast<const char*>(b.data()), static_cast<qint64>(b.size())) ==
               static_cast<qint64>(b.size()) &&
           file.flush();
}

// The icon: a light grey handset with a green screen, as a few shapes on a
// 32-unit grid, so the PNGs of every size agree.
struct IconShape {
    QRectF rect;
    qreal radius;
    QColor top, bottom;  // vertical gradient of the fill
    QColor stroke;       // invalid: none
    qreal strokeWidth;
};

std::vector<IconShape> IconShapes()
{
    std::vector<IconShape> s;
    const QColor none;
    // Body with its dark outline.
    s.push_back({{8.5, 0.5, 15, 31},
                 3.5,
                 QColor(238, 240, 243),
                 QColor(178, 182, 188),
                 QColor(62, 66, 72),
                 1.0});
    // Dark frame and the green screen.
    s.push_back({{10, 3, 12, 10}, 1.5, QColor(52, 56, 62), QColor(30, 32, 36), none, 0});
    s.push_back({{11, 4, 10, 8}, 0.5, QColor(150, 226, 110), QColor(64, 170, 60), none, 0});
    // Navigation key.
    s.push_back({{14, 14, 4, 2.5}, 1.25, QColor(120, 124, 130), QColor(86, 90, 96), none, 0});
    // Keypad, three by four.
    // Keypad, three by four, on whole pixels at 32 x 32 so it stays crisp.
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 3; ++col)
            s.push_back({{11.0 + col * 4.0, 18.0 + row * 3.0, 2.0, 2.0},
                         0.4,
                         QColor(120, 124, 130),
                         QColor(86, 90, 96),
                         none,
                         0});
    return s;
}

QImage PaintIcon(int size)
{
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 32.0, size / 32.0);
    for (const IconShape& s : IconShapes()) {
        p.setBrush(Vertical(s.rect.top(), s.rect.bottom(), {{0.0, s.top}, {1.0, s.bottom}}));
        if (s.stroke.isValid())
            p.setPen(QPen(s.stroke, s.strokeWidth));
        else
            p.setPen(Qt::NoPen);
        p.drawRoundedRect(s.rect, s.radius, s.radius);
    }
    p.end();
    return img;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2)
        return Fail("usage: make_artwork OUTDIR");
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!dir.mkpath(QStringLiteral("icons")))
        return Fail("cannot create the icons folder");

    const QImage handset = Flatten(PaintHandset());
    if (const char* broken = CheckHandset(handset))
        return Fail(broken);
    if (!WriteBmp24(handset, dir.filePath(QStringLiteral("handset.bmp"))))
        return Fail("cannot write handset.bmp");

    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QString name = QStringLiteral("icons/tamvero-%1.png").arg(size);
        if (!PaintIcon(size).save(dir.filePath(name), "PNG"))
            return Fail("cannot write an icon");
    }
    return 0;
}
