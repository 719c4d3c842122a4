#pragma once
// Reading picture files for Import picture, in the editor and the converter
// alike, with no Qt: one decoder per format (libpng, libjpeg-turbo, giflib,
// libwebp, libtiff, our own BMP reader), chosen by the file's content, never
// by its name. No decoder keeps the whole picture: each pushes its rows into
// a RowSink, and DecodeReduced's sink folds them into a ReducedPicture of a
// few cells per page pixel as they arrive.
//
// The shape, for the decoders and the editor:
//
//   DecodeReduced(fileName, pageW, pageH, framing, control) -> ReducedPicture
//     opens the file (platform::InputFile: regular files only, never waits),
//     picks the decoder by magic bytes, runs it into a ReducingSink.
//   ScaleReduced(reduced, pageW, pageH, framing) -> ScaledPicture   (halftone/)
//   HoldsDetailFor(reduced, pageW, pageH, framing) -> bool          (halftone/)
//     false: call DecodeReduced again for that framing.
//   Dither(scaled, options)                                         (halftone/)
//
//   A decoder (Decoders.h) is  void DecodeXxx(DecodeInput&, RowSink&):
//     reads through DecodeInput (which counts for progress and checks the
//     cancel flag in Progress), reads the header, then
//       sink.MaxReduction(info)            only if it can decode smaller
//       sink.Begin(info, reduction)        info: stored size, format, orientation
//       sink.Row(y, pixels) / sink.Pixels(y, x, step, count, pixels)
//                                          each delivered pixel once, any row order
//       input.Progress(rowsDone / rows)    now and then, between rows
//     and reports a file that ends early with input.CutShort(), a
//     contradiction with input.Damaged(). It never writes to standard error.
//
// The editor and the converter both go DecodeReduced -> ScaleReduced ->
// Dither, so equal options give equal bytes by construction.

#include "PictureError.h"
#include "ReducedPicture.h"

#include <atomic>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tamvero {

// What a caller may do while a file is decoded.
struct DecodeControl {
    // Called now and then with the part done, 0 to 1, on the decoding thread.
    std::function<void(double)> progress;
    // When set and true, decoding stops between rows with DecodeCancelled.
    const std::atomic<bool>* cancel = nullptr;
    // The whole picture's verdict (ReducedPicture::drawing) when the caller
    // already has it (the panel keeps the whole picture's cells): finer
    // cells for a part take it, and the file is not read again for it.
    std::optional<bool> drawing;
    // The largest picture read: a larger one is refused as too large
    // before anything is sized by it. Only the fuzz target asks for less,
    // so that an execution never spends seconds on a declared size.
    int maxMegapixels = kMaxPictureMegapixels;
};

// Thrown when DecodeControl::cancel was set.
class DecodeCancelled : public std::runtime_error {
public:
    DecodeCancelled()
        : std::runtime_error("decoding cancelled")
    {
    }
};

// The file as the intermediate the page needs for `framing` (see
// ReducedPicture.h). Throws PictureError: "Cannot open file NAME" when it
// cannot be opened or is not a regular file; "Cannot read picture NAME: ..."
// when it is cut short, damaged, of no format read here, or too large; and
// DecodeCancelled.
ReducedPicture DecodeReduced(const std::string& fileName, int pageWidth, int pageHeight,
                             const Framing& framing, const DecodeControl& control = {});

// A format this build reads.
struct PictureFormatInfo {
    std::string name;                     // "PNG", "JPEG", ...
    std::vector<std::string> extensions;  // lower case, without the dot: "png"; "jpg", "jpeg"
};
const std::vector<PictureFormatInfo>& AvailablePictureFormats();

// Whether the file's first bytes are those of a format this build reads,
// and which (its PictureFormatInfo::name). Never throws.
bool IsReadablePicture(const std::string& fileName);
std::optional<std::string> PictureFormatOf(const std::string& fileName);

}  // namespace tamvero
