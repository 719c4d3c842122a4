// The artwork compiled into the program: the handset picture keeps the pixel
// rules the preview and its recolouring rely on, and the icon exists at every
// size the window and the desktop use.

#include <QFile>
#include <QImage>
#include <QtTest>

namespace {

constexpr int kDisplayLeft = 27, kDisplayRight = 129, kDisplayTop = 85, kDisplayBottom = 148;

bool InDisplay(int x, int y)
{
    return x >= kDisplayLeft && x <= kDisplayRight && y >= kDisplayTop && y <= kDisplayBottom;
}

QRgb Rgb(const QImage& img, int x, int y) { return img.pixel(x, y) & 0xffffffu; }

}  // namespace

class ArtworkTest : public QObject {
    Q_OBJECT
private slots:
    void handsetFile();
    void handsetBackground();
    void handsetDisplay();
    void handsetBodyHasNoBackgroundPixels();
    void icons_data();
    void icons();
};

void ArtworkTest::handsetFile()
{
    QFile file(QStringLiteral(":/handset.bmp"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.size() >= 54);
    QCOMPARE(bytes.left(2), QByteArray("BM"));
    const auto u16 = [&](int at) {
        return int(quint8(bytes[at])) | int(quint8(bytes[at + 1])) << 8;
    };
    QCOMPARE(u16(18), 160);  // width
    QCOMPARE(u16(22), 334);  // height, bottom-up
    QCOMPARE(u16(28), 24);   // bits per pixel
    QCOMPARE(bytes.size(), 54 + 160 * 3 * 334);
}

void ArtworkTest::handsetBackground()
{
    const QImage img(QStringLiteral(":/handset.bmp"));
    QCOMPARE(img.size(), QSize(160, 334));
    // Outside columns 2..154 and rows 4..327 everything is exactly black, and
    // the handset reaches each of those four edges.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (x < 2 || x > 154 || y < 4 || y > 327)
                QVERIFY2(Rgb(img, x, y) == 0, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
    const auto rowUsed = [&](int y) {
        for (int x = 0; x < img.width(); ++x)
            if (Rgb(img, x, y) != 0)
                return true;
        return false;
    };
    const auto columnUsed = [&](int x) {
        for (int y = 0; y < img.height(); ++y)
            if (Rgb(img, x, y) != 0)
                return true;
        return false;
    };
    QVERIFY(rowUsed(4) && rowUsed(327) && columnUsed(2) && columnUsed(154));
}

void ArtworkTest::handsetDisplay()
{
    const QImage img(QStringLiteral(":/handset.bmp"));
    // The white area is exactly the display rectangle: pure white inside, and
    // nowhere else, so the ring just around it is not white either.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            QVERIFY2((Rgb(img, x, y) == 0xffffffu) == InDisplay(x, y),
                     qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
}

void ArtworkTest::handsetBodyHasNoBackgroundPixels()
{
    // Recolouring turns every exactly-black pixel into the window's colour, so
    // none may lie inside the handset's outline: along each row and column
    // through it, none between its first and last pixel.
    const QImage img(QStringLiteral(":/handset.bmp"));
    for (int y = 4; y <= 327; ++y) {
        int first = -1, last = -1;
        for (int x = 0; x < img.width(); ++x)
            if (Rgb(img, x, y) != 0) {
                if (first < 0)
                    first = x;
                last = x;
            }
        QVERIFY(first >= 0);
        for (int x = first; x <= last; ++x)
            QVERIFY2(Rgb(img, x, y) != 0, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
    }
    for (int x = 2; x <= 154; ++x) {
        int first = -1, last = -1;
        for (int y = 0; y < img.height(); ++y)
            if (Rgb(img, x, y) != 0) {
                if (first < 0)
                    first = y;
                last = y;
            }
        QVERIFY(first >= 0);
        for (int y = first; y <= last; ++y)
            QVERIFY2(Rgb(img, x, y) != 0, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
    }
}

void ArtworkTest::icons_data()
{
    QTest::addColumn<int>("size");
    for (int size : {32, 48, 64, 128, 256})
        QTest::newRow(qPrintable(QString::number(size))) << size;
}

void ArtworkTest::icons()
{
    QFETCH(int, size);
    const QImage icon(QStringLiteral(":/icons/tamvero-%1.png").arg(size));
    QCOMPARE(icon.size(), QSize(size, size));
    QVERIFY(icon.hasAlphaChannel());
    const auto at = [&](qreal x, qreal y) {
        return icon.pixelColor(int(x * size / 32), int(y * size / 32));
    };
    // Transparent around the handset, a green screen, a light grey body.
    QCOMPARE(at(1, 1).alpha(), 0);
    QCOMPARE(at(30, 30).alpha(), 0);
    const QColor screen = at(16, 8);
    QCOMPARE(screen.alpha(), 255);
    QVERIFY(screen.green() > screen.red() + 40 && screen.green() > screen.blue() + 40);
    const QColor body = at(16, 2);
    QCOMPARE(body.alpha(), 255);
    QVERIFY(body.red() > 170 && body.green() > 170 && body.blue() > 170);
    QVERIFY(qAbs(body.red() - body.green()) < 16 && qAbs(body.green() - body.blue()) < 16);
}

QTEST_GUILESS_MAIN(ArtworkTest)
#include "ArtworkTest.moc"
