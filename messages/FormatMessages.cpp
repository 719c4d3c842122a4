/*
 * Turns a fault code and its facts into one English clause about a one-bit picture file.
 * FormatFaultText chooses the wording by the code, which also decides what the numbers and the
 * text stand for. Dimensions are worded by Size, and characters quoted from the file's contents
 * pass through Shown first.
 */
#include "FormatMessages.h"

namespace tamvero {

namespace {

std::string Size(std::int64_t width, std::int64_t height)
{
    return std::to_string(width) + " x " + std::to_string(height);
}

// A character of the file as it is shown: printable ASCII as it is, any
// other byte as its code, so that a message never carries broken UTF-8.
std::string Shown(const std::string& text)
{
    std::string shown;
    for (const char c : text) {
        // Unsigned, because a negative char shifted right would index outside the digit string.
        // Byte 0xE9 splits into 14 and 9 and is shown as \xE9.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F)
            shown += c;
        else
            shown += "\\x" + std::string(1, "0123456789ABCDEF"[byte >> 4]) +
                     "0123456789ABCDEF"[byte & 15];
    }
    return shown;
}

}  // namespace

std::string FormatFaultText(const FormatFacts& f)
{
    const std::string header = "the " + f.format + " header";
    switch (f.fault) {
    case FormatFault::TooLarge:
        return "the file is larger than the " + std::to_string(f.a) + " bytes read as " + f.format;
    case FormatFault::CutHeader: return "the file ends inside " + header;
    case FormatFault::WrongMagic:
        return "it is not a " + f.format + " file (it does not begin with " + f.text + ")";
    case FormatFault::ZeroSize: return header + " says " + Size(f.a, f.b) + ", an empty picture";
    case FormatFault::SizeTooLarge:
        // One limit serves both sides: with c = 255, a header of 300 x 20 reads "300 x 20, larger
        // than 255 x 255".
        return header + " says " + Size(f.a, f.b) + ", larger than " + Size(f.c, f.c);
    case FormatFault::PixelsShort:
        return header + " says " + Size(f.a, f.b) + " but the file holds " + std::to_string(f.c) +
               " pixels";
    case FormatFault::BytesShort:
        return header + " says " + Size(f.a, f.b) + ", which needs " + std::to_string(f.c) +
               " bytes of pixels, but the file holds " + std::to_string(f.d);
    case FormatFault::FramesShort:
        return header + " says " + std::to_string(f.a) + " frames but the file holds " +
               std::to_string(f.b);
    case FormatFault::NotANumber:
        return header + " has \"" + Shown(f.text) + "\" where a number belongs";
    case FormatFault::NotAPixel:
        return "the " + f.format + " pixels hold \"" + Shown(f.text) + "\" where 0 or 1 belongs";
    case FormatFault::Unsupported: return "this " + f.format + " file " + f.text;
    case FormatFault::Damaged: return "the " + f.format + " " + f.text;
    }
    // Reached only by a value outside the enumeration, since the switch covers each enumerator;
    // the clause is then empty.
    return {};
}

}  // namespace tamvero
