#pragma once
// Reads a picture file of any format Qt's image reader knows into a
// PixelBuffer, for Import picture. No Qt in this header: the converter
// includes it.

#include "PictureError.h"
#include "ScaleToArea.h"

#include <string>

namespace tamvero {

// How far the file may be reduced while it is decoded for a width x height
// page under `fit`, in eighths (JpegDecodeEighths for a JPEG, 8 for the other
// formats, which cannot decode smaller). Reads only the file's header; 8 when
// even that fails, so that DecodePicture reports the fault.
int DecodeEighthsFor(const std::string& fileName, int width, int height, Fit fit);

// The whole picture, at eighths/8 of its size, upright as its orientation tag
// says. Throws PictureError: "Cannot open file NAME" when the file cannot be
// opened, else the image reader's own reason.
PixelBuffer DecodePicture(const std::string& fileName, int eighths);

// The picture as far reduced as the page and fit allow: the converter's and
// the editor's one way to read a file for a page.
PixelBuffer DecodePictureFor(const std::string& fileName, int width, int height, Fit fit);

}  // namespace tamvero
