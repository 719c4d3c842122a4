#pragma once
// Turning a scaled picture (ScaleToArea.h) into a one-bit page: tone
// (brightness, contrast, invert), then one of four ways to choose black or
// white. Standard library only; the editor's Import picture and the
// converter both come through here, which is what makes their bytes equal.
//
// Tone and dithering work on the sRGB-encoded grey levels, as the eye sees
// them: 50 % grey (128) gives about half black pixels. Error diffusion runs
// serpentine (left to right, then right to left), which keeps the worms and
// drifts of one-way diffusion out of flat areas.

#include "ScaleToArea.h"
#include "ToneAndDetail.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tamvero {

enum class DitherMethod {
    Auto,            // Threshold for a drawing, Best for a photo (ScaledPicture::drawing)
    Best,            // tone and detail at once (ToneAndDetail.h)
    Threshold,       // one grey level splits black from white
    FloydSteinberg,  // error diffusion to four neighbours
    Atkinson,        // error diffusion to six neighbours, 3/4 of the error: more contrast
    Ordered,         // an 8 x 8 Bayer matrix: a regular pattern, stable while sliders move
};

inline constexpr int kToneLimit = 100;  // brightness and contrast run from -100 to 100

struct OneBitOptions {
    Fit fit = Fit::Inside;
    DitherMethod method = DitherMethod::Auto;
    int brightness = 0;  // -100 to 100; 100 makes everything white
    int contrast = 0;    // -100 (flat grey) to 100 (a hard step at the middle)
    // For Threshold: grey levels below it become black (0 to 255). Without
    // one, OtsuThreshold of the scaled picture, before tone.
    std::optional<int> threshold;
    bool invert = false;
    // For Best: 0 keeps the tone closest, 100 the edges and outlines.
    int detail = kDefaultDetail;
    // The halftones (Best, Floyd-Steinberg, Atkinson, Ordered) on linear
    // light rather than sRGB levels: the share of white pixels becomes the
    // picture's light (50 % grey gives a fifth white, not half), so the page
    // keeps the photo's brightness where its pixels blur together. Threshold
    // keeps its sRGB levels.
    bool linearLight = false;
};

// The grey level each level becomes under brightness, contrast and invert.
std::array<std::uint8_t, 256> ToneTable(int brightness, int contrast, bool invert);

// Each sRGB level's linear light, times 255, rounded: the levels the
// halftones work on under OneBitOptions::linearLight.
std::array<std::uint8_t, 256> LinearLevels();

// Otsu's threshold of the covered pixels' grey levels: the level that splits
// them into two groups with the most variance between the groups. Levels
// below it are black. Ties (a picture of two levels) take the middle of the
// tied range, so black and white split at 128. A nearly flat page (all its
// levels within kFlatSpread of each other) has no two groups to split: it
// takes 128, so that a crop of a smooth area does not fall apart into a
// black and a white half at a step of one level.
inline constexpr int kFlatSpread = 16;
int OtsuThreshold(const ScaledPicture& picture);

// The method Dither applies: Auto becomes Threshold for a drawing and Best
// for a photo; a named method is always itself.
DitherMethod ChosenMethod(const ScaledPicture& picture, const OneBitOptions& options);

// The page: width * height entries, row-major, 1 = black. Pixels the picture
// does not cover are white whatever the options. Throws std::invalid_argument
// for options out of range. `stop`, when given, can end the Best search early
// (SearchToneAndDetail); the page is then unfinished and not to be shown.
std::vector<std::uint8_t> Dither(const ScaledPicture& picture, const OneBitOptions& options,
                                 const std::atomic<bool>* stop = nullptr);

// ScaleToArea, then Dither.
std::vector<std::uint8_t> ConvertToOneBit(const PixelBuffer& picture, int width, int height,
                                          const OneBitOptions& options);

// The names the converter's options take and the panel's order of choices:
// "inside", "fill", "stretch", "actual"; "auto", "best", "threshold",
// "floyd-steinberg", "atkinson", "ordered".
std::optional<Fit> FitFromName(const std::string& name);
std::optional<DitherMethod> MethodFromName(const std::string& name);

}  // namespace tamvero
