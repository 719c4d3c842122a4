#pragma once
// Small synthetic pictures for the scaling and dithering tests.
#include "ScaleToArea.h"

#include <array>
#include <functional>

namespace synthetic {

// A grey picture whose level at (x, y) is level(x, y).
inline tamvero::PixelBuffer Grey(int width, int height,
                                 const std::function<std::uint8_t(int, int)>& level)
{
    tamvero::PixelBuffer picture{width, height, tamvero::PixelFormat::Grey, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.bytes.push_back(level(x, y));
    return picture;
}

// A colour picture whose red, green and blue at (x, y) are colour(x, y).
inline tamvero::PixelBuffer Rgb(int width, int height,
                                const std::function<std::array<std::uint8_t, 3>(int, int)>& colour)
{
    tamvero::PixelBuffer picture{width, height, tamvero::PixelFormat::Rgb, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::array<std::uint8_t, 3> c = colour(x, y);
            picture.bytes.insert(picture.bytes.end(), c.begin(), c.end());
        }
    return picture;
}

inline tamvero::PixelBuffer Flat(int width, int height, std::uint8_t level)
{
    return Grey(width, height, [level](int, int) { return level; });
}

// One RGBA pixel repeated.
inline tamvero::PixelBuffer Rgba(int width, int height, std::uint8_t r, std::uint8_t g,
                                 std::uint8_t b, std::uint8_t a)
{
    tamvero::PixelBuffer picture{width, height, tamvero::PixelFormat::Rgba, {}};
    for (int i = 0; i < width * height; ++i)
        picture.bytes.insert(picture.bytes.end(), {r, g, b, a});
    return picture;
}

inline std::size_t At(int width, int x, int y)
{
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
           static_cast<std::size_t>(x);
}

}  // namespace synthetic
