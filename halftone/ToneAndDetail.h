#pragma once
// The "Best (tone and detail)" halftone: a one-bit page chosen to keep both
// the tone of the picture (its grey levels as the eye blurs them) and its
// structure (edges, eyes, outlines), by direct binary search: starting from
// error diffusion, every pixel in turn (in strips of columns, see Run) is
// toggled or swapped with a neighbour of the other colour whenever that
// lowers
//
//     sum over pixels of (blurred page - blurred picture)^2
//         - weight(detail) * sum over windows of SSIM(page, picture)
//
// where both the blur and SSIM's local statistics use a Gaussian of sigma
// 1.5 pixels cut at a radius of 5. The blur is renormalised at the page's
// edges; SSIM counts the windows wholly inside the page, as its authors'
// reference code and scikit-image average it, so the pixels near the edges
// weigh less in the structure term and more in tone. The first term alone is
// the classic model-based search for tone; the second is the structural
// similarity index, as structure-aware halftoning adds it.
//
// The result depends on nothing but the input: the weights are a table of
// integers, the sums are exact integers, and the only floating point is
// IEEE addition, multiplication and division in a fixed order (the library
// builds without contraction into fused multiply-adds), so every build gives
// the same bytes. The strips searched at the same time, on threads of their
// own, share nothing they write, so the number of threads changes nothing.

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace tamvero {

inline constexpr int kDetailLimit = 100;   // the detail runs from 0 (tone only) to 100
inline constexpr int kDefaultDetail = 50;  // between tone and detail

// What the search may do with a pixel, in `fixed` below.
inline constexpr std::uint8_t kSearched = 0;    // the search chooses its colour
inline constexpr std::uint8_t kStaysWhite = 1;  // not covered by the picture
// The search chooses its colour but never so that two dots of the less
// frequent colour (white where the level is under 128, black elsewhere)
// come to touch side by side where there were fewer such pairs.
inline constexpr std::uint8_t kDotsApart = 2;

// `level`: width * height grey levels (0 black to 255 white) after tone
// changes; `fixed`: one of the three above for each pixel. `start`: the page
// to start from (1 = black), e.g. error diffusion of `level`. Returns the
// page, 1 = black.
// When `stop` is given and becomes true, the search ends early and returns
// the page as far as it got, for a caller that no longer wants it.
std::vector<std::uint8_t> SearchToneAndDetail(int width, int height,
                                              const std::vector<std::uint8_t>& level,
                                              const std::vector<std::uint8_t>& fixed,
                                              std::vector<std::uint8_t> start, int detail,
                                              const std::atomic<bool>* stop = nullptr);

// Marks kDotsApart the searched pixels where `level` is smooth: the grey
// levels of the 5 x 5 window centred on the pixel (those inside the page and
// covered by the picture) have a standard deviation under 4. There the
// search has little structure to find and, left free, merges error
// diffusion's dispersed dots into the short dashes and mazes that its tone
// term hardly sees and its structure term rewards (SSIM takes a one-bit
// window's contrast for structure); kept apart, they stay an even grey.
void MarkSmoothAreas(int width, int height, const std::vector<std::uint8_t>& level,
                     std::vector<std::uint8_t>& fixed);

// How many searches this process has begun (for tests: the panel's OK keeps
// the page the search made and begins none).
std::uint64_t SearchesBegun();

// The structure term's weight, in grey levels squared per unit of SSIM, that
// a detail from 0 to 100 stands for.
double StructureWeight(int detail);

}  // namespace tamvero
