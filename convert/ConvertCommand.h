#pragma once
// tamvero-convert: turns a picture file into one of the handset's files the
// way the editor does it (Import, then Save as), so that the bytes are the
// same as the editor's for the same picture. The steps are kept apart so
// that more input and output kinds can join them: parse the arguments, load
// INPUT into a document, write the document as OUTPUT.

#include "DocumentKind.h"
#include "PhoneDocument.h"

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace tamvero {

// Exit statuses.
inline constexpr int kConvertOk = 0;
inline constexpr int kConvertFailed = 1;    // the import or the save failed
inline constexpr int kConvertBadUsage = 2;

struct ConvertRequest {
    DocumentKind kind = DocumentKind::PictureMessage;
    int frameCount = 0;  // the kind's default unless --frames says otherwise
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

// The kind named on the command line ("picture-message", "operator-logo",
// "screen", "menu").
std::optional<DocumentKind> KindFromName(const std::string& name);

// The frame count a kind starts with, as the editor's boxes do: 19 for a
// screen, 4 for a menu, 0 (unused) for the others.
int DefaultFrameCount(DocumentKind kind);

// The editor's Import: resets the document, then makes it the top-left area
// of the BMP file, pure black staying black. Throws PictureError.
void ImportInto(PhoneDocument& document, const std::string& input);

// The editor's Save as. Throws IoError.
void ExportFrom(PhoneDocument& document, const std::string& output, int frameCount);

// A message as the editor's error box shows it: with a full stop added when
// the last character's code is greater than that of the full stop.
std::string AsShown(const std::string& message);

// The whole command; returns the exit status.
int RunConvert(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tamvero
