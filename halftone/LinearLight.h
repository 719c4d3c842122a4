#pragma once
// sRGB's transfer curve for the scaler: 8-bit encoded values to linear light
// and back, and the light of a colour.

#include <array>
#include <cstdint>

namespace tamvero {

// Linear light of each 8-bit sRGB value, 0 to 1.
const std::array<float, 256>& LinearTable();

// Rec. 709 weights, the primaries sRGB uses.
inline float Luminance(float red, float green, float blue)
{
    return 0.2126f * red + 0.7152f * green + 0.0722f * blue;
}

// Linear light (clamped to 0..1) as the nearest 8-bit sRGB value.
std::uint8_t EncodeLinear(float linear);

}  // namespace tamvero
