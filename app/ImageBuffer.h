#pragma once
// A QImage as the GUI-free layers take a picture.

#include "ScaleToArea.h"

#include <QImage>

namespace tamvero {

// Grey for a grey image, RGBA (straight alpha) for one with an alpha channel,
// RGB for any other. A null image gives an empty buffer.
PixelBuffer ToPixelBuffer(const QImage& image);

}  // namespace tamvero
