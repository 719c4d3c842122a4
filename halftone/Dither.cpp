#include "Dither.h"

#include "LinearLight.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>
#include <stdexcept>

namespace tamvero {

namespace {

std::size_t Size(int n) { return static_cast<std::size_t>(n); }

// Bayer's 8 x 8 matrix: each level 0..63 once, neighbouring levels far apart.
constexpr std::uint8_t kBayer8[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21},
};

// Error diffusion in sixteenths of a grey level, so that small errors are kept.
constexpr int kScale = 16;
constexpr int kMiddle = 128 * kScale;
constexpr int kWhite = 255 * kScale;

struct Neighbour {
    int dx;  // along the row's direction of travel
    int dy;
    int share;  // of the diffusion's shares
};

// A way of spreading a pixel's error over the neighbours still to come.
struct Diffusion {
    std::span<const Neighbour> neighbours;
    int shares;
    bool whole;  // all of the error goes on: the last neighbour takes what rounding left
};

// Floyd and Steinberg's four neighbours, all of the error.
constexpr Neighbour kFloydSteinbergNeighbours[] = {{1, 0, 7}, {-1, 1, 3}, {0, 1, 5}, {1, 1, 1}};
constexpr Diffusion kFloydSteinberg{kFloydSteinbergNeighbours, 16, true};
// Atkinson's six neighbours, an eighth each: a quarter of the error is dropped.
constexpr Neighbour kAtkinsonNeighbours[] = {{1, 0, 1}, {2, 0, 1}, {-1, 1, 1},
                                             {0, 1, 1}, {1, 1, 1}, {0, 2, 1}};
constexpr Diffusion kAtkinson{kAtkinsonNeighbours, 8, false};

std::vector<std::uint8_t> Diffuse(const ScaledPicture& picture,
                                  const std::array<std::uint8_t, 256>& tone,
                                  const Diffusion& diffusion)
{
    const int w = picture.width, h = picture.height;
    // The grey levels plus the error carried into them, with a margin of two
    // on each side so that no neighbour needs a bounds check.
    const int stride = w + 4;
    std::vector<int> level(Size(stride) * Size(h + 2), 0);
    const auto at = [&](int x, int y) -> int& {
        return level[Size(y) * Size(stride) + Size(x + 2)];
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            at(x, y) = tone[picture.grey[Size(y) * Size(w) + Size(x)]] * kScale;

    std::vector<std::uint8_t> black(Size(w) * Size(h), 0);
    for (int y = 0; y < h; ++y) {
        const bool forward = y % 2 == 0;
        const int dir = forward ? 1 : -1;
        for (int i = 0; i < w; ++i) {
            const int x = forward ? i : w - 1 - i;
            const std::size_t index = Size(y) * Size(w) + Size(x);
            if (picture.covered[index] == 0)
                continue;  // white, and the error that reached it is dropped
            const int value = at(x, y);
            const bool isBlack = value < kMiddle;
            black[index] = isBlack ? 1 : 0;
            const int error = value - (isBlack ? 0 : kWhite);
            int given = 0;
            for (std::size_t n = 0; n < diffusion.neighbours.size(); ++n) {
                const Neighbour& nb = diffusion.neighbours[n];
                const bool last = n + 1 == diffusion.neighbours.size();
                const int part =
                    last && diffusion.whole ? error - given : error * nb.share / diffusion.shares;
                given += part;
                at(x + dir * nb.dx, y + nb.dy) += part;
            }
        }
    }
    return black;
}

void CheckOptions(const OneBitOptions& options)
{
    const auto inRange = [](int v, int lo, int hi) { return v >= lo && v <= hi; };
    if (!inRange(options.brightness, -kToneLimit, kToneLimit) ||
        !inRange(options.contrast, -kToneLimit, kToneLimit) ||
        (options.threshold && !inRange(*options.threshold, 0, 255)) ||
        !inRange(options.detail, 0, kDetailLimit))
        throw std::invalid_argument("Dither: option out of range");
}

}  // namespace

std::array<std::uint8_t, 256> ToneTable(int brightness, int contrast, bool invert)
{
    // Contrast turns the line through the middle grey: its slope is tan of an
    // angle from 0 (flat) through 45 degrees (unchanged) to 90 (a step).
    const double angle = (contrast + kToneLimit) / (2.0 * kToneLimit) * (std::numbers::pi / 2);
    const double slope = std::min(std::tan(angle), 1000.0);
    const double shift = brightness * 255.0 / kToneLimit;
    std::array<std::uint8_t, 256> table{};
    for (std::size_t v = 0; v < table.size(); ++v) {
        const double toned = (static_cast<double>(v) + shift - 127.5) * slope + 127.5;
        const auto level = static_cast<int>(std::lround(std::clamp(toned, 0.0, 255.0)));
        table[v] = static_cast<std::uint8_t>(invert ? 255 - level : level);
    }
    return table;
}

std::array<std::uint8_t, 256> LinearLevels()
{
    std::array<std::uint8_t, 256> table{};
    for (std::size_t v = 0; v < table.size(); ++v)
        table[v] = static_cast<std::uint8_t>(std::lround(LinearTable()[v] * 255.0f));
    return table;
}

int OtsuThreshold(const ScaledPicture& picture)
{
    std::array<double, 256> count{};
    double total = 0, sum = 0;
    int lowest = 255, highest = 0;
    for (std::size_t i = 0; i < picture.grey.size(); ++i)
        if (picture.covered[i] != 0) {
            count[picture.grey[i]] += 1;
            total += 1;
            sum += picture.grey[i];
            lowest = std::min<int>(lowest, picture.grey[i]);
            highest = std::max<int>(highest, picture.grey[i]);
        }
    if (highest - lowest < kFlatSpread)
        return 128;
    // Between-class variance for "black below k + 1", k = 0 .. 254.
    double best = -1, below = 0, belowSum = 0;
    int first = 127, last = 127;
    for (int k = 0; k < 255; ++k) {
        below += count[Size(k)];
        belowSum += k * count[Size(k)];
        const double above = total - below;
        const double between =
            below == 0 || above == 0
                ? 0
                : below * above * std::pow(belowSum / below - (sum - belowSum) / above, 2);
        if (between > best) {
            best = between;
            first = last = k;
        } else if (between == best) {
            last = k;
        }
    }
    return (first + last) / 2 + 1;
}

DitherMethod ChosenMethod(const ScaledPicture& picture, const OneBitOptions& options)
{
    if (options.method != DitherMethod::Auto)
        return options.method;
    return picture.drawing ? DitherMethod::Threshold : DitherMethod::Best;
}

std::vector<std::uint8_t> Dither(const ScaledPicture& picture, const OneBitOptions& options,
                                 const std::atomic<bool>* stop)
{
    CheckOptions(options);
    const DitherMethod method = ChosenMethod(picture, options);
    std::array<std::uint8_t, 256> tone =
        ToneTable(options.brightness, options.contrast, options.invert);
    if (options.linearLight && method != DitherMethod::Threshold) {
        const std::array<std::uint8_t, 256> linear = LinearLevels();
        for (std::uint8_t& level : tone)
            level = linear[level];
    }
    const int w = picture.width, h = picture.height;
    std::vector<std::uint8_t> black(Size(w) * Size(h), 0);
    switch (method) {
    case DitherMethod::Auto:  // ChosenMethod never gives it
    case DitherMethod::Best: {
        std::vector<std::uint8_t> level(black.size()), fixed(black.size());
        for (std::size_t i = 0; i < black.size(); ++i) {
            fixed[i] = picture.covered[i] != 0 ? kSearched : kStaysWhite;
            level[i] = fixed[i] != 0 ? 255 : tone[picture.grey[i]];
        }
        MarkSmoothAreas(w, h, level, fixed);
        black = SearchToneAndDetail(w, h, level, fixed, Diffuse(picture, tone, kFloydSteinberg),
                                    options.detail, stop);
        break;
    }
    case DitherMethod::Threshold: {
        const int threshold = options.threshold.value_or(OtsuThreshold(picture));
        for (std::size_t i = 0; i < black.size(); ++i)
            black[i] = picture.covered[i] != 0 && tone[picture.grey[i]] < threshold ? 1 : 0;
        break;
    }
    case DitherMethod::Ordered:
        // Black when the level lies below the cell's step, (2m + 1) / 128 of white.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::size_t i = Size(y) * Size(w) + Size(x);
                const int step = (2 * kBayer8[y % 8][x % 8] + 1) * 255;
                black[i] = picture.covered[i] != 0 && tone[picture.grey[i]] * 128 < step ? 1 : 0;
            }
        break;
    case DitherMethod::FloydSteinberg: black = Diffuse(picture, tone, kFloydSteinberg); break;
    case DitherMethod::Atkinson: black = Diffuse(picture, tone, kAtkinson); break;
    }
    return black;
}

std::vector<std::uint8_t> ConvertToOneBit(const PixelBuffer& picture, int width, int height,
                                          const OneBitOptions& options)
{
    CheckOptions(options);
    return Dither(ScaleToArea(picture, width, height, options.fit), options);
}

std::optional<Fit> FitFromName(const std::string& name)
{
    if (name == "inside")
        return Fit::Inside;
    if (name == "fill")
        return Fit::Fill;
    if (name == "stretch")
        return Fit::Stretch;
    if (name == "actual")
        return Fit::Actual;
    return std::nullopt;
}

std::optional<DitherMethod> MethodFromName(const std::string& name)
{
    if (name == "auto")
        return DitherMethod::Auto;
    if (name == "best")
        return DitherMethod::Best;
    if (name == "threshold")
        return DitherMethod::Threshold;
    if (name == "floyd-steinberg")
        return DitherMethod::FloydSteinberg;
    if (name == "atkinson")
        return DitherMethod::Atkinson;
    if (name == "ordered")
        return DitherMethod::Ordered;
    return std::nullopt;
}

}  // namespace tamvero
