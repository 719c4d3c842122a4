#pragma once
// tamvero-convert: turns a picture file into one of the handset's files the
// way the editor does it (Import, then Save as), so that the bytes are the
// same as the editor's for the same picture; and back, a handset file into a
// one-bit BMP, so that saved files can be looked at and edited elsewhere.
// The steps are kept apart: parse the arguments, load INPUT into a document,
// write the document as OUTPUT.

#include "Dither.h"
#include "DocumentKind.h"
#include "Messages.h"
#include "OneBitFormats.h"
#include "PhoneDocument.h"
#include "ReducedPicture.h"

#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tamvero {

// Exit statuses.
inline constexpr int kConvertOk = 0;
inline constexpr int kConvertFailed = 1;  // INPUT could not be read or OUTPUT written
inline constexpr int kConvertBadUsage = 2;

struct ConvertRequest {
    // Nothing when KIND was left out: INPUT must then be a handset file, whose
    // own kind it is.
    std::optional<DocumentKind> kind;
    // --frames, used only by the kinds that store a frame count; without it
    // a phone file's own count, or else the kind's default.
    std::optional<int> frames;
    // Set by any of --dither, --fit, --threshold, --brightness, --contrast,
    // --invert, --zoom, --offset: INPUT is a picture of any format the
    // editor's Import picture reads, a BMP too, scaled and dithered as its
    // panel would with these settings.
    std::optional<OneBitOptions> picture;
    // --netcode: the operator of a NOL or an NLM operator logo written.
    NetworkCode network;
    // --plain: a PBM written as P1.
    bool plain = false;
    // --zoom and --offset (they imply picture options): the picture's place
    // on the page from the fit's.
    int zoomPercent = 100;
    int offsetX = 0;
    int offsetY = 0;
    // --focus: "Fill" cuts around what stands out (FindFocus) unless centre.
    bool autoFocus = true;
    std::string input;
    std::string output;
};

// What the arguments ask for: a conversion, the usage text, or a usage error.
struct ParsedArgs {
    std::optional<ConvertRequest> request;
    bool help = false;
    std::string error;  // set for bad usage
};

// `args` without the program name.
ParsedArgs ParseConvertArgs(const std::vector<std::string>& args);

// The usage text, ending in a newline.
std::string ConvertUsage();

// What bad usage prints after its reason: the usage's first line and where
// to read the rest, ending in a newline.
std::string ConvertUsageHint();

// The kind named on the command line ("picture-message", "operator-logo",
// "screen", "menu").
std::optional<DocumentKind> KindFromName(const std::string& name);

// A phone file given for KIND that is a file of another kind.
// "INPUT is a screen file, not a menu file".
class KindMismatch : public Error {
public:
    KindMismatch(const std::string& input, DocumentKind found, DocumentKind wanted)
        : Error(Fault::KindMismatch, input, KindMismatchDetail(KindIndex(found), KindIndex(wanted)))
    {
    }
};

// What INPUT turned out to be.
struct LoadedInput {
    bool phoneFile = false;
    int frameCount = 0;  // as a phone file stores it; 0 for the kinds without one
};

// Fills the document from INPUT as the editor opens a file that comes in
// (IdentifyIncomingFile): a phone file must be of the document's kind (else
// KindMismatch); a picture read exactly is placed as Open places it
// (PlacePicture), a BMP goes through Import (ImportBitmap), any other
// picture through Import picture with the panel's defaults. Given picture
// options, every picture goes through Import picture (`framing` gives the
// zoom and offset, the fit is picture's). Throws KindMismatch, IoError or
// PictureError. A `nameless` INPUT (standard input's copy) is told apart by
// its content alone: a BMP is read by Import's rule. With `autoFocus` "Fill"
// cuts around the picture's focus (FindFocus), the framing's offset moving
// from there; else it is centred.
LoadedInput LoadInto(PhoneDocument& document, const std::string& input,
                     const std::optional<OneBitOptions>& picture = std::nullopt,
                     const Framing& framing = {}, bool nameless = false, bool autoFocus = true);

// Writes the document as OUTPUT: a one-bit BMP when IsBmpName(output), a
// file of the one-bit format its extension names (the editor's Export), else
// the editor's Save as with frameCount. Each replaces an existing file only
// once the new one is complete. Throws IoError.
void ExportFrom(PhoneDocument& document, const std::string& output, int frameCount,
                const NetworkCode& network = {}, bool plain = false);

// The whole command; returns the exit status.
int RunConvert(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tamvero
