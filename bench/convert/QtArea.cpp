// Qt's image reader doing the converter's BMP job as a whole process: read
// the picture, keep its top-left 112 x 64, write that as a BMP.
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    QImageReader::setAllocationLimit(1024);  // MB; 8000 x 8000 at 32 bits is 244 MiB
    QImageReader reader(QString::fromLocal8Bit(argv[1]));
    const QImage image = reader.read();
    if (image.isNull())
        return 1;
    return image.copy(0, 0, 112, 64).save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
}
