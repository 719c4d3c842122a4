/*
 * Moves pictures between the document and QImage for the clipboard. PictureImage turns a document
 * into a one-bit image; BlackArea goes the other way and marks the black pixels of an image on a
 * page-sized grid. IsBlackAndWhite tells whether an image is already pure black and white, so that
 * nothing is lost by taking it as it is.
 */
#include "Clipboard.h"

#include <QColor>

namespace {

// Import's exact-black rule; a transparent pixel shows the white beneath it,
// as in Import picture, so a cleared area of a copied picture pastes white.
bool IsBlack(QRgb colour)
{
    return qAlpha(colour) != 0 && tamvero::IsBlackColour(static_cast<std::uint8_t>(qRed(colour)),
                                                         static_cast<std::uint8_t>(qGreen(colour)),
                                                         static_cast<std::uint8_t>(qBlue(colour)));
}

}  // namespace

QImage PictureImage(const tamvero::PhoneDocument& document)
{
    QImage image(document.width(), document.height(), QImage::Format_Mono);
    // Index 0 is black and index 1 white, so the loop below stores 0 for a black document pixel;
    // table and loop must change together.
    image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    for (int y = 0; y < document.height(); ++y)
        for (int x = 0; x < document.width(); ++x)
            image.setPixel(x, y, document.IsBlack(x, y) ? 0 : 1);
    return image;
}

tamvero::BmpArea BlackArea(const QImage& image, int width, int height)
{
    tamvero::BmpArea area;
    area.pictureWidth = image.width();
    area.pictureHeight = image.height();
    area.width = width;
    area.height = height;
    // Row by row, one byte a pixel, all starting as not black. For a 100 x 50 area and a 30 x 60
    // image only columns 0 to 29 of rows 0 to 49 are read; the other columns stay 0.
    area.black.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    const QImage rgb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < std::min(height, rgb.height()); ++y)
        for (int x = 0; x < std::min(width, rgb.width()); ++x)
            if (IsBlack(rgb.pixel(x, y)))
                area.black[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                           static_cast<std::size_t>(x)] = 1;
    return area;
}

bool IsBlackAndWhite(const QImage& image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x) {
            // Half-transparent pixels are greys on white: the panel decides.
            const QRgb colour = rgb.pixel(x, y);
            if (qAlpha(colour) == 0)
                continue;
            // Stricter than IsBlack: a pixel of alpha 128 over RGB 0 fails here, though BlackArea
            // would mark it black.
            if (qAlpha(colour) != 255 ||
                ((colour & 0xFFFFFFu) != 0 && (colour & 0xFFFFFFu) != 0xFFFFFFu))
                return false;
        }
    // An image without pixels also ends here and counts as black and white.
    return true;
}
