#pragma once
// The part of the JPEG decoder that is worth testing on its own: reading
// the orientation tag out of an EXIF segment, bounded by the segment.

#include "PixelFormat.h"

#include <cstdint>
#include <optional>
#include <span>

namespace tamvero {

// The orientation tag of an APP1 segment's bytes (from "Exif"), when it
// holds a valid one. Reads nothing outside the segment.
std::optional<Orientation> OrientationFromExif(std::span<const std::uint8_t> segment);

}  // namespace tamvero
