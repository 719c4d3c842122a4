#pragma once
// The parts of the JPEG decoder that are worth testing on their own: reading
// the orientation tag out of an EXIF segment, bounded by the segment; the
// decoder with its memory bound for a 4:2:0 chroma at 1/8 given.

#include "PixelFormat.h"
#include "RowSink.h"

#include <cstdint>
#include <optional>
#include <span>

namespace tamvero {

// The orientation tag of an APP1 segment's bytes (from "Exif"), when it
// holds a valid one. Reads nothing outside the segment.
std::optional<Orientation> OrientationFromExif(std::span<const std::uint8_t> segment);

class DecodeInput;

// DecodeJpeg with the bound of the coefficients a subsampled chroma keeps at
// 1/8 given (past it the chroma is decoded from its DC alone): the tests'
// way to both sides of it.
void DecodeJpegWithin(DecodeInput& input, RowSink& sink, std::uint64_t eighthChromaBytes);

}  // namespace tamvero
