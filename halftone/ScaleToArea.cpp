#include "ScaleToArea.h"

#include "LinearLight.h"
#include "ReducedPicture.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace tamvero {

namespace {

double ToLinear(double encoded)
{
    return encoded <= 0.04045 ? encoded / 12.92 : std::pow((encoded + 0.055) / 1.055, 2.4);
}

double ToEncoded(double linear)
{
    return linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
}

}  // namespace

const std::array<float, 256>& LinearTable()
{
    static const std::array<float, 256> table = [] {
        std::array<float, 256> t{};
        for (std::size_t i = 0; i < t.size(); ++i)
            t[i] = static_cast<float>(ToLinear(static_cast<double>(i) / 255.0));
        return t;
    }();
    return table;
}

std::uint8_t EncodeLinear(float linear)
{
    const double clamped = std::clamp(static_cast<double>(linear), 0.0, 1.0);
    return static_cast<std::uint8_t>(std::lround(255.0 * ToEncoded(clamped)));
}

namespace {

// Where a crop of `crop` out of `size` starts when centred on `focus`
// thousandths; the centre keeps the formula of an even cut on both sides.
double CropStart(double size, double crop, int focus)
{
    if (focus == 500)
        return (size - crop) / 2;
    return std::clamp(size * std::clamp(focus, 0, 1000) / 1000.0 - crop / 2, 0.0, size - crop);
}

}  // namespace

FitPlacement PlaceFit(int pictureWidth, int pictureHeight, int width, int height, Fit fit,
                      int focusX, int focusY)
{
    const double w = pictureWidth, h = pictureHeight;
    FitPlacement p{0, 0, width, height, 0, 0, w, h};
    switch (fit) {
    case Fit::Inside: {
        const double scale = std::min({width / w, height / h, 1.0});
        p.width = std::clamp(static_cast<int>(std::lround(w * scale)), 1, width);
        p.height = std::clamp(static_cast<int>(std::lround(h * scale)), 1, height);
        p.left = (width - p.width) / 2;
        p.top = (height - p.height) / 2;
        break;
    }
    case Fit::Fill: {
        const double scale = std::max(width / w, height / h);
        p.sourceWidth = std::min(w, width / scale);
        p.sourceHeight = std::min(h, height / scale);
        p.sourceLeft = CropStart(w, p.sourceWidth, focusX);
        p.sourceTop = CropStart(h, p.sourceHeight, focusY);
        break;
    }
    case Fit::Stretch: break;
    case Fit::Actual:
        p.width = std::min(pictureWidth, width);
        p.height = std::min(pictureHeight, height);
        p.sourceWidth = p.width;
        p.sourceHeight = p.height;
        break;
    }
    return p;
}

ScaledPicture ScaleToArea(const PixelBuffer& picture, int width, int height, Fit fit)
{
    if (picture.width <= 0 || picture.height <= 0 || width <= 0 || height <= 0)
        throw std::invalid_argument("ScaleToArea: sizes must be positive");
    const Framing framing{fit};
    return ScaleReduced(ReducePicture(picture, width, height, framing), width, height, framing);
}

int JpegDecodeEighths(int pictureWidth, int pictureHeight, int width, int height, Fit fit)
{
    if (fit == Fit::Actual)
        return 8;
    for (int eighths = 1; eighths < 8; ++eighths)
        if (static_cast<long long>(pictureWidth) * eighths / 8 >= 4LL * width &&
            static_cast<long long>(pictureHeight) * eighths / 8 >= 4LL * height)
            return eighths;
    return 8;
}

}  // namespace tamvero
