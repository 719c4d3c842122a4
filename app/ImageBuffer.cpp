/*
 * Converts a QImage to a tightly packed 8-bit buffer in grey, RGB or RGBA.
 */
#include "ImageBuffer.h"

#include <cstring>

namespace tamvero {

namespace {

QImage InBufferFormat(const QImage& image, PixelFormat& format)
{
    switch (image.format()) {
    case QImage::Format_Grayscale8:
    case QImage::Format_Grayscale16:
        format = PixelFormat::Grey;
        return image.convertToFormat(QImage::Format_Grayscale8);
    default: break;
    }
    // Goes by the image's format, not its pixels: a fully opaque picture with an alpha channel
    // still becomes RGBA.
    if (image.hasAlphaChannel()) {
        format = PixelFormat::Rgba;
        return image.convertToFormat(QImage::Format_RGBA8888);
    }
    format = PixelFormat::Rgb;
    return image.convertToFormat(QImage::Format_RGB888);
}

}  // namespace

PixelBuffer ToPixelBuffer(const QImage& image)
{
    PixelBuffer buffer;
    // A null image gives the buffer as default-constructed.
    if (image.isNull())
        return buffer;
    const QImage converted = InBufferFormat(image, buffer.format);
    buffer.width = converted.width();
    buffer.height = converted.height();
    // QImage pads its rows to 4 bytes; the buffer has no padding.
    const auto rowBytes = static_cast<std::size_t>(buffer.width) *
                          static_cast<std::size_t>(static_cast<int>(buffer.format));
    buffer.bytes.resize(rowBytes * static_cast<std::size_t>(buffer.height));
    // Copies row by row because the strides differ: an RGB row 5 pixels wide takes 15 bytes in the
    // buffer but 16 in the QImage.
    for (int y = 0; y < buffer.height; ++y)
        std::memcpy(buffer.bytes.data() + rowBytes * static_cast<std::size_t>(y),
                    converted.constScanLine(y), rowBytes);
    return buffer;
}

}  // namespace tamvero
