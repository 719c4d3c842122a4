#pragma once
// Scaling a picture of any size onto a handset page, the first half of
// Import picture (Dither.h is the second). Standard library only, so that the
// editor and the converter share it and give the same bytes.
//
// The scaling averages areas in linear light: each page pixel is the mean
// light of the part of the picture it covers, so a downscaled photo keeps
// its tones (a fine black-and-white pattern becomes the grey it looks like,
// not whichever of its pixels a nearest-neighbour pick lands on).

#include "PixelFormat.h"

#include <cstdint>
#include <vector>

namespace tamvero {

// Where the picture goes on the page.
enum class Fit {
    Inside,   // the whole picture, proportions kept, centred, the rest white; never enlarged
    Fill,     // proportions kept, covers the page, the overflow cut off around the focus
    Stretch,  // the whole picture onto the whole page, proportions not kept
    Actual,   // one picture pixel per page pixel from the top-left corner, the rest white
};

// The picture as grey levels on the page, before any tone change or dithering.
struct ScaledPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> grey;     // sRGB-encoded, 0 black to 255 white
    std::vector<std::uint8_t> covered;  // 1 where the picture lies; elsewhere the page stays white
    // The whole picture is a drawing, not a photo (ReducedPicture's verdict):
    // what the automatic method goes by.
    bool drawing = false;
};

// Scales the picture onto a width x height page. Throws std::invalid_argument
// when the buffer's size does not match its dimensions or a size is not
// positive.
ScaledPicture ScaleToArea(const PixelBuffer& picture, int width, int height, Fit fit);

// The page rectangle the picture covers for a fit, and the part of the picture
// (in picture pixels, fractional) mapped onto it. "Fill" centres its crop on
// the point focusX, focusY (thousandths of the picture's width and height),
// kept whole on the picture.
struct FitPlacement {
    int left = 0, top = 0, width = 0, height = 0;  // on the page
    double sourceLeft = 0, sourceTop = 0, sourceWidth = 0, sourceHeight = 0;
};
FitPlacement PlaceFit(int pictureWidth, int pictureHeight, int width, int height, Fit fit,
                      int focusX = 500, int focusY = 500);

// How far a JPEG may be reduced while it is decoded (libjpeg scales by M/8)
// and still leave at least 4 picture pixels per page pixel each way, so that
// the area averaging above does the real work: M from 1 to 8, 8 being the
// full size. "Actual" needs the full size.
int JpegDecodeEighths(int pictureWidth, int pictureHeight, int width, int height, Fit fit);

}  // namespace tamvero
