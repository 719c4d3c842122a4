#pragma once
// A one-bit BMP of a black-and-white picture, so that a handset picture can be
// looked at and edited in any other program. Standard library only.
//
// The layout is the most widely read one: the 14-byte file header, the 40-byte
// info header, a two-entry colour table (index 0 black (0, 0, 0), index 1 white
// (255, 255, 255)), then the rows bottom-up, leftmost pixel in the most
// significant bit, each row padded with zero bits to a multiple of 4 bytes.

#include <cstdint>
#include <span>
#include <vector>

namespace tamvero {

// The whole file for a width x height picture; `black` holds width * height
// entries, row-major from the top, nonzero = black. Throws
// std::invalid_argument when a size is not positive or `black` is the wrong
// length (a 0 x 0 BMP is not a valid picture for readers).
std::vector<std::uint8_t> EncodeBmp1(int width, int height, std::span<const std::uint8_t> black);

}  // namespace tamvero
