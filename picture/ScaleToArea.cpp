#include "ScaleToArea.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

namespace tamvero {

namespace {

std::size_t Size(int n) { return static_cast<std::size_t>(n); }

// sRGB's transfer curve, both ways.
double ToLinear(double encoded)
{
    return encoded <= 0.04045 ? encoded / 12.92 : std::pow((encoded + 0.055) / 1.055, 2.4);
}

double ToEncoded(double linear)
{
    return linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
}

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

std::uint8_t Encode(float linear)
{
    const double clamped = std::clamp(static_cast<double>(linear), 0.0, 1.0);
    return static_cast<std::uint8_t>(std::lround(255.0 * ToEncoded(clamped)));
}

// One page pixel's share of the picture along one axis: the picture pixels
// from `first` on, each with the fraction of the page pixel it covers.
struct Footprint {
    int first = 0;
    std::vector<float> weights;
};

// Page pixels 0 .. count-1 cover the picture interval [start, start + length)
// evenly; a picture pixel k is [k, k + 1). Weights sum to 1.
std::vector<Footprint> Footprints(double start, double length, int count, int pictureSize)
{
    std::vector<Footprint> result(Size(count));
    const double step = length / count;
    for (int i = 0; i < count; ++i) {
        const double from = std::clamp(start + i * step, 0.0, static_cast<double>(pictureSize));
        const double to =
            std::clamp(start + (i + 1) * step, from, static_cast<double>(pictureSize));
        Footprint& f = result[Size(i)];
        f.first = std::min(static_cast<int>(std::floor(from)), pictureSize - 1);
        const int last = std::max(f.first, static_cast<int>(std::ceil(to)) - 1);
        double total = 0;
        for (int k = f.first; k <= last; ++k) {
            const double overlap = std::min(to, k + 1.0) - std::max(from, static_cast<double>(k));
            f.weights.push_back(static_cast<float>(std::max(overlap, 0.0)));
            total += std::max(overlap, 0.0);
        }
        if (total <= 0) {  // an empty interval at the edge: take the pixel itself
            f.weights.assign(1, 1.0f);
            total = 1;
        }
        for (float& w : f.weights)
            w = static_cast<float>(w / total);
    }
    return result;
}

// The light of one picture row, in linear light, transparent parts as white.
void LinearRow(const PixelBuffer& picture, int y, std::vector<float>& row)
{
    const std::array<float, 256>& lin = LinearTable();
    const std::size_t channels = Size(static_cast<int>(picture.format));
    const std::uint8_t* p = picture.bytes.data() + Size(y) * Size(picture.width) * channels;
    for (std::size_t x = 0; x < Size(picture.width); ++x, p += channels) {
        switch (picture.format) {
        case PixelFormat::Grey: row[x] = lin[p[0]]; break;
        case PixelFormat::Rgb:
        case PixelFormat::Rgba: {
            // Rec. 709 weights, the primaries sRGB uses.
            float light = 0.2126f * lin[p[0]] + 0.7152f * lin[p[1]] + 0.0722f * lin[p[2]];
            if (picture.format == PixelFormat::Rgba) {
                const float alpha = static_cast<float>(p[3]) / 255.0f;
                light = alpha * light + (1.0f - alpha);
            }
            row[x] = light;
            break;
        }
        }
    }
}

void CheckBuffer(const PixelBuffer& picture, int width, int height)
{
    if (picture.width <= 0 || picture.height <= 0 || width <= 0 || height <= 0)
        throw std::invalid_argument("ScaleToArea: sizes must be positive");
    if (picture.bytes.size() !=
        Size(picture.width) * Size(picture.height) * Size(static_cast<int>(picture.format)))
        throw std::invalid_argument("ScaleToArea: buffer size does not match the picture");
}

}  // namespace

FitPlacement PlaceFit(int pictureWidth, int pictureHeight, int width, int height, Fit fit)
{
    const double w = pictureWidth, h = pictureHeight;
    // Starts as the whole picture on the whole page, which Stretch keeps unchanged.
    FitPlacement p{0, 0, width, height, 0, 0, w, h};
    switch (fit) {
    case Fit::Inside: {
        const double scale = std::min({width / w, height / h, 1.0});
        // The lower bound keeps very thin pictures visible: 1000 x 2 on 100 x 100 scales by 0.1,
        // and the height 0.2 would round to 0.
        p.width = std::clamp(static_cast<int>(std::lround(w * scale)), 1, width);
        p.height = std::clamp(static_cast<int>(std::lround(h * scale)), 1, height);
        p.left = (width - p.width) / 2;
        p.top = (height - p.height) / 2;
        break;
    }
    case Fit::Fill: {
        // For 400 x 200 on 100 x 100 the scale is 0.5, so the middle 200 columns are used, from
        // column 100.
        const double scale = std::max(width / w, height / h);
        p.sourceWidth = std::min(w, width / scale);
        p.sourceHeight = std::min(h, height / scale);
        p.sourceLeft = (w - p.sourceWidth) / 2;
        p.sourceTop = (h - p.sourceHeight) / 2;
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
    CheckBuffer(picture, width, height);
    const FitPlacement place = PlaceFit(picture.width, picture.height, width, height, fit);
    const std::vector<Footprint> columns =
        Footprints(place.sourceLeft, place.sourceWidth, place.width, picture.width);
    const std::vector<Footprint> rows =
        Footprints(place.sourceTop, place.sourceHeight, place.height, picture.height);

    // Which page rows each picture row adds to, so that each picture row is
    // read and reduced across once, in order.
    std::vector<std::vector<std::pair<int, float>>> rowUses(Size(picture.height));
    for (int j = 0; j < place.height; ++j) {
        const Footprint& f = rows[Size(j)];
        for (std::size_t k = 0; k < f.weights.size(); ++k)
            rowUses[Size(f.first) + k].emplace_back(j, f.weights[k]);
    }

    std::vector<float> light(Size(place.width) * Size(place.height), 0.0f);
    std::vector<float> line(Size(picture.width));
    std::vector<float> across(Size(place.width));
    for (int y = 0; y < picture.height; ++y) {
        if (rowUses[Size(y)].empty())
            continue;
        LinearRow(picture, y, line);
        for (int i = 0; i < place.width; ++i) {
            const Footprint& f = columns[Size(i)];
            float sum = 0;
            for (std::size_t k = 0; k < f.weights.size(); ++k)
                sum += f.weights[k] * line[Size(f.first) + k];
            across[Size(i)] = sum;
        }
        for (const auto& [j, weight] : rowUses[Size(y)]) {
            float* out = light.data() + Size(j) * Size(place.width);
            for (std::size_t i = 0; i < Size(place.width); ++i)
                out[i] += weight * across[i];
        }
    }

    ScaledPicture result;
    result.width = width;
    result.height = height;
    result.grey.assign(Size(width) * Size(height), 255);
    result.covered.assign(Size(width) * Size(height), 0);
    for (int j = 0; j < place.height; ++j)
        for (int i = 0; i < place.width; ++i) {
            const std::size_t at = Size(place.top + j) * Size(width) + Size(place.left + i);
            result.grey[at] = Encode(light[Size(j) * Size(place.width) + Size(i)]);
            result.covered[at] = 1;
        }
    return result;
}

int JpegDecodeEighths(int pictureWidth, int pictureHeight, int width, int height, Fit fit)
{
    if (fit == Fit::Actual)
        return 8;
    // The first match is the smallest size that suffices: 1600 x 1600 on 100 x 100 needs 400 each
    // way, giving 2.
    for (int eighths = 1; eighths < 8; ++eighths)
        if (static_cast<long long>(pictureWidth) * eighths / 8 >= 4LL * width &&
            static_cast<long long>(pictureHeight) * eighths / 8 >= 4LL * height)
            return eighths;
    return 8;
}

}  // namespace tamvero
