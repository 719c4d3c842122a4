#pragma once
// What is wrong with a file of one of the one-bit picture formats, in words:
// the part after "Cannot read NAME: " (Fault::PictureNotValid).

#include <cstdint>
#include <string>

namespace tamvero {

enum class FormatFault {
    TooLarge,      // a: the largest file length read, in bytes
    CutHeader,     // the file ends inside the header
    WrongMagic,    // text: the signature the format begins with
    ZeroSize,      // a x b: the size the header gives
    SizeTooLarge,  // a x b: the size the header gives; c: the largest side read
    PixelsShort,   // a x b: the size the header gives; c: the pixels the file holds
    BytesShort,    // a x b: the size; c: the bytes the rows need; d: the bytes there
    FramesShort,   // a: the frames the header gives; b: the frames the file holds
    NotANumber,    // text: what stands where a number belongs
    NotAPixel,     // text: what stands where a 0 or 1 belongs
    Unsupported,   // text: the feature, worded as "it is interlaced"
    Damaged,       // text: what is damaged
};

struct FormatFacts {
    FormatFault fault = FormatFault::CutHeader;
    std::string format;  // "NOL", "PBM", ...
    std::int64_t a = 0, b = 0, c = 0, d = 0;
    std::string text;
};

// "the NOL header says 72 x 14 but the file holds 900 pixels" and the like.
std::string FormatFaultText(const FormatFacts& facts);

}  // namespace tamvero
