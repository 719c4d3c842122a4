#pragma once
// What a file that comes in (Open, a drop, the command line, a pasted file,
// the converter's INPUT) is, and so how it is opened: the one place that
// decides. Its content decides wherever it can; the name only where the
// content does not say (the phone-logo formats without a signature) and for
// a BMP, which Import reads under a .bmp name alone.

#include "PhoneFile.h"
#include "OneBitFormats.h"

#include <optional>
#include <string>

namespace tamvero {

enum class IncomingKind {
    PhoneFile,  // a saved handset file: opened on its own page
    OneBit,     // a picture read exactly, every pixel black or white: opened as Open does
    Bitmap,     // a BMP for Import's exact-black rule
    Picture,    // any other picture: the Convert picture panel's choices
};

struct IncomingFile {
    IncomingKind kind = IncomingKind::Picture;
    std::optional<PhoneFileContents> phoneFile;  // PhoneFile
    std::optional<OneBitPicture> picture;        // OneBit
};

struct IncomingRules {
    // The name tells nothing (standard input's copy): a BMP is one by its
    // content alone, and what nothing recognises is read as a BMP.
    bool nameless = false;
    // Every picture, a BMP too, takes the panel's choices (the converter
    // given picture options).
    bool everyPictureConverted = false;
    // What nothing recognises is refused in the phone file reader's words
    // (Open's, whose dialog offers phone files), not Import's.
    bool refusedAsPhoneFile = false;
};

// In order: a handset file by its content; a PNG by its signature, read
// exactly when it is black and white, else (greys, colours, or more than
// the exact reader takes) a Picture; a BMP by its first bytes, under a .bmp
// name; a one-bit format by its signature (FormatFromContent), read
// exactly; a name with a one-bit format's extension (OTB and WBMP have no
// signature) is read exactly as that format; any other picture the
// decoders take by their first bytes; else a .bmp name is Import's to refuse. Throws IoError "Cannot open file NAME"
// for a file that is not there or cannot be read, PictureError "Unknown
// picture file extension (.EXT)" for anything else (a BMP under another
// name too), and the one-bit readers' PictureError for a broken file of
// their format.
IncomingFile IdentifyIncomingFile(const std::string& fileName, const IncomingRules& rules = {});

}  // namespace tamvero
