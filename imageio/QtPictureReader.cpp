#include "QtPictureReader.h"

#include "ImageBuffer.h"

#include <QFile>
#include <QImageIOHandler>
#include <QImageReader>

namespace tamvero {

namespace {

// Names are UTF-8 text on every system, as the converter's wide arguments and
// the editor's dialogs give them; QFile::decodeName would read them in the
// ANSI code page on Windows.
QString FromUtf8(const std::string& fileName) { return QString::fromStdString(fileName); }

// A reader on the opened file, told to turn the picture upright as its
// orientation tag says (a photo taken with the camera on its side).
bool OpenReader(QFile& file, QImageReader& reader)
{
    if (!file.open(QIODevice::ReadOnly))
        return false;
    reader.setDevice(&file);
    reader.setAutoTransform(true);
    return true;
}

bool TurnsQuarter(QImageIOHandler::Transformations transformation)
{
    return transformation.testFlag(QImageIOHandler::TransformationRotate90);
}

}  // namespace

int DecodeEighthsFor(const std::string& fileName, int width, int height, Fit fit)
{
    QFile file(FromUtf8(fileName));
    QImageReader reader;
    if (!OpenReader(file, reader) || reader.format() != "jpeg")
        return 8;
    const QSize stored = reader.size();  // before the orientation tag turns it
    if (!stored.isValid())
        return 8;
    // The page in the file's stored orientation.
    if (TurnsQuarter(reader.transformation()))
        std::swap(width, height);
    return JpegDecodeEighths(stored.width(), stored.height(), width, height, fit);
}

PixelBuffer DecodePicture(const std::string& fileName, int eighths)
{
    QFile file(FromUtf8(fileName));
    QImageReader reader;
    if (!OpenReader(file, reader))
        throw PictureError(Fault::CannotOpenFile, fileName);
    if (eighths < 8) {
        // Qt's JPEG reader then decodes at M/8 of the size (libjpeg's DCT
        // scaling), and resamples only when asked for another size: asking
        // for the rounded-down size keeps that to at most one pixel.
        const QSize stored = reader.size();
        if (stored.isValid())
            reader.setScaledSize(QSize(std::max(1, stored.width() * eighths / 8),
                                       std::max(1, stored.height() * eighths / 8)));
    }
    const QImage image = reader.read();
    if (image.isNull())
        throw PictureError(Fault::PictureNotRead, reader.errorString().toStdString());
    return ToPixelBuffer(image);
}

PixelBuffer DecodePictureFor(const std::string& fileName, int width, int height, Fit fit)
{
    return DecodePicture(fileName, DecodeEighthsFor(fileName, width, height, fit));
}

}  // namespace tamvero
