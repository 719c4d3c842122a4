#pragma once
// The one-bit picture formats of the phone-logo tools, read and written
// exactly: every pixel black or white, nothing scaled. Standard library and
// zlib (for PNG) only.
//
//   NOL   operator logo: "NOL" header with MCC, MNC and size, one ASCII 0/1 a pixel
//   NGG   group graphic: "NGG" header with size, one ASCII 0/1 a pixel
//   NLM   logo manager file: type, frames, size, each frame's rows packed
//   NSL   startup logo: "FORM"/"NSLD" blocks, 84 x 48 in bands of eight rows
//   NPM   picture message: text, size, rows packed
//   OTB   OTA bitmap: info field, size, depth, rows packed
//   WBMP  WAP bitmap type 0: multi-byte size, rows packed, 1 = white
//   PBM   portable bitmap, P1 (plain) and P4 (raw)
//   PNG   any PNG read exactly (black where red, green and blue are 0 and
//         the pixel is opaque); written as 1-bit grey
//
// Readers check every size and frame count against the file's length before
// they allocate, and say what is wrong in a PictureError (Fault::PictureNotValid).

#include "PictureError.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tamvero {

enum class OneBitFormat { Nol, Ngg, Nlm, Nsl, Npm, Otb, Wbmp, Pbm, PlainPbm, Png };

inline constexpr OneBitFormat kAllOneBitFormats[] = {
    OneBitFormat::Nol,      OneBitFormat::Ngg, OneBitFormat::Nlm,  OneBitFormat::Nsl,
    OneBitFormat::Npm,      OneBitFormat::Otb, OneBitFormat::Wbmp, OneBitFormat::Pbm,
    OneBitFormat::PlainPbm, OneBitFormat::Png};

// "NOL", "PBM", "plain PBM", ...: the name messages and filters give it.
const char* FormatName(OneBitFormat format);
// The extension without its dot, in lower case: "nol", ..., "pbm" for both PBMs.
const char* FormatExtension(OneBitFormat format);
// The format a file name's extension names, in any letter case; a .pbm is
// the raw kind (P4) here, though the reader takes both.
std::optional<OneBitFormat> FormatFromName(const std::string& fileName);
// The format a file's first kOneBitHeadBytes bytes say it is, for those with
// a signature (all but OTB and WBMP; a PBM, P1 or P4, is Pbm).
inline constexpr std::size_t kOneBitHeadBytes = 16;
std::optional<OneBitFormat> FormatFromContent(std::span<const std::uint8_t> head);

// What an NLM file says it holds; Gammu's numbering.
enum class NlmType : std::uint8_t { OperatorLogo = 0, CallerGroup = 1, Startup = 2, Picture = 3 };

// The operator an operator logo belongs to.
struct NetworkCode {
    int mcc = 0;  // 0..999
    int mnc = 0;  // 0..99
    bool operator==(const NetworkCode&) const = default;
};
// "MCC-MNC" or "MCC MNC" (the converter's and the dialog's spelling); nullopt
// when it is not two numbers in range.
std::optional<NetworkCode> ParseNetworkCode(const std::string& text);

// A picture read from one of these files: its first frame.
struct OneBitPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> black;     // width * height, row-major, 1 = black
    int frames = 1;                      // how many the file holds
    NetworkCode network;                 // NOL
    NlmType nlmType = NlmType::Picture;  // NLM
    std::string text;                    // NPM
    // Whether every pixel was exactly black or white, opaque: always for the
    // one-bit formats; a PNG may hold greys and colours, which Open turns white.
    bool blackAndWhite = true;
};

// Decodes a file's bytes as `format` (PBM and plain PBM alike take P1 and
// P4). `name` is the file name the messages give. Throws PictureError.
OneBitPicture DecodeOneBit(OneBitFormat format, std::span<const std::uint8_t> bytes,
                           const std::string& name);

// Reads the named file, in the format its extension names. Throws
// PictureError: "Unknown picture file extension" for another extension,
// "Cannot open file NAME" when it cannot be read, else what DecodeOneBit says.
OneBitPicture ReadOneBitPicture(const std::string& fileName);
// The same for a file of `format` whatever its name.
OneBitPicture ReadOneBitPictureAs(OneBitFormat format, const std::string& fileName);

// What the header of a written file carries beyond the pixels.
struct OneBitFields {
    NetworkCode network;                 // NOL
    NlmType nlmType = NlmType::Picture;  // NLM
    std::string text;                    // NPM, at most 255 bytes
};

// The whole file of a width x height picture (`black` row-major, nonzero =
// black). NSL is always 84 x 48: the picture's top-left corner, the rest
// white. Throws std::invalid_argument when a size is outside what the format
// stores (1..255 for the byte-sized fields, 1..65535 otherwise).
std::vector<std::uint8_t> EncodeOneBit(OneBitFormat format, int width, int height,
                                       std::span<const std::uint8_t> black,
                                       const OneBitFields& fields = {});

// The size an NSL file always has.
inline constexpr int kNslWidth = 84;
inline constexpr int kNslHeight = 48;

// The PNG half, in PngOneBit.cpp.
OneBitPicture DecodePng(std::span<const std::uint8_t> bytes, const std::string& name);
std::vector<std::uint8_t> EncodePng1(int width, int height, std::span<const std::uint8_t> black);

}  // namespace tamvero
