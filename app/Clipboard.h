#pragma once
// Pictures to and from the clipboard: Edit, Copy and Paste.

#include "BmpReader.h"
#include "PhoneDocument.h"

#include <QImage>

// The document's picture at actual size, one bit per pixel, black and white.
QImage PictureImage(const tamvero::PhoneDocument& document);

// The image's top-left width x height pixels by Import's rule: black where
// red, green and blue are all 0; not black elsewhere and beyond the image.
tamvero::BmpArea BlackArea(const QImage& image, int width, int height);

// Whether every pixel of the image is exactly black or exactly white.
bool IsBlackAndWhite(const QImage& image);
