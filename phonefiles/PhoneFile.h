#pragma once
// The handset's four file layouts.
//   Picture message (263 bytes) and operator logo (130 bytes): rows top to
//   bottom, 9 bytes a row, the leftmost pixel in the most significant bit (the
//   OTA bitmap of the Smart Messaging layouts).
//   Screen (901 bytes) and menu (455 bytes): bands of eight rows, one byte per
//   column, the band's top row in the least significant bit; the screen file
//   ends with one more byte that is always 0.

#include "PhoneDocument.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tamvero {

// Where pixel (x, y) of a kind lies in its file.
struct PixelBit {
    std::size_t offset;
    std::uint8_t mask;
};
PixelBit PixelBitOf(DocumentKind kind, int x, int y);

// Fills the document's data area from its pixels and, for Screen and Menu,
// stores frameCount (0..255, else std::invalid_argument before anything
// changes) in the header; returns the whole file image.
std::span<const std::uint8_t> PackPhoneFile(PhoneDocument& document, int frameCount);

// The name that stands for standard input or output, as command-line tools
// take it. The editor's names are always whole paths, so never this.
inline constexpr std::string_view kStandardStreamName = "-";

// Saves `bytes` as the whole content of `fileName` by platform's safe
// replace, or straight to standard output for kStandardStreamName; a failure
// is an IoError naming the file. Phone files and the converter's BMPs both
// go this way.
void SaveFile(const std::string& fileName, std::span<const std::uint8_t> bytes);

// Packs the document and saves it as `fileName`, replacing any file there only
// once the new one is complete. Throws IoError.
void WritePhoneFile(PhoneDocument& document, const std::string& fileName, int frameCount);

// A phone file read back: the exact inverse of WritePhoneFile.
struct PhoneFileContents {
    DocumentKind kind = DocumentKind::PictureMessage;
    int frameCount = 0;               // as stored; 0 for the kinds without one
    std::vector<std::uint8_t> black;  // width * height of the kind, row-major, 1 = black
};

// The kind whose layout `bytes` has: its exact length and its fixed header
// bytes (the frame count may be anything, and the screen file must end in 0).
std::optional<DocumentKind> RecognisePhoneFile(std::span<const std::uint8_t> bytes);

// Decodes a file's bytes; nullopt when they are none of the four layouts.
std::optional<PhoneFileContents> DecodePhoneFile(std::span<const std::uint8_t> bytes);

// Reads the named file. Throws IoError: "Cannot open file NAME" when it cannot
// be read or is no regular file (a folder, a FIFO, a device), "NAME is not a
// picture message, operator logo, screen or menu file" when it has none of
// the layouts.
PhoneFileContents ReadPhoneFile(const std::string& fileName);

// The file's contents when it is a phone file, told apart by its content
// whatever its name. Nothing for a file of none of the layouts: the caller's
// next reader says what is wrong with it. A file that cannot be read
// (missing, no permission, a folder, a FIFO, a device) throws "Cannot open
// file NAME" whatever its name, as a message about its extension would
// mislead. The editor's dropped files and start file and the converter's
// INPUT all ask here.
std::optional<PhoneFileContents> ProbePhoneFile(const std::string& fileName);

}  // namespace tamvero
