#pragma once
// The whole-document operations that the editor's commands and the converter
// share, so that both give the same document, and so the same bytes, for the
// same file.

#include "BmpReader.h"
#include "Dither.h"
#include "OneBitFormats.h"
#include "PhoneDocument.h"
#include "PhoneFile.h"

#include <optional>
#include <string>
#include <vector>

namespace tamvero {

// Import: the top-left area of the BMP file, of the document's size, pure
// black staying black and the rest of the document white. The file is read
// and checked before the document changes: on failure (PictureError) the
// document is as it was.
void ImportBitmap(PhoneDocument& document, const std::string& fileName);

// The same for a picture already read (the editor's Paste): the area's black
// pixels, the rest white, header defaults. The area must be of the
// document's size (std::invalid_argument otherwise, changing nothing).
void ImportArea(PhoneDocument& document, const BmpArea& area);

// Import picture: the document becomes the picture scaled onto its page and
// dithered as the options say, header defaults and all.
void ImportPicture(PhoneDocument& document, const PixelBuffer& picture,
                   const OneBitOptions& options);
// The same from the page already scaled for options.fit (the editor's panel
// keeps one while its sliders move).
void ImportPicture(PhoneDocument& document, const ScaledPicture& page,
                   const OneBitOptions& options);
// The same from the page already dithered (the panel's last result, which
// OK keeps without dithering again): `black` is the document's pixels,
// 1 = black, of its size (std::invalid_argument otherwise, changing nothing).
void ImportDithered(PhoneDocument& document, const std::vector<std::uint8_t>& black);

// Open: the document becomes the picture of a phone file read back, header
// defaults and all; returns the file's frame count (0 for the kinds without
// one). Throws std::invalid_argument, changing nothing, when the file is of
// another kind.
int OpenPhoneFile(PhoneDocument& document, const PhoneFileContents& file);

// Open of a one-bit picture (NOL, PBM, ...): the kind whose page has the
// picture's size, nullopt for any other size (it then goes onto the active
// page).
std::optional<DocumentKind> KindOfSize(int width, int height);

// The document becomes the picture's top-left corner, placed as Import
// places a BMP: what lies beyond the picture is white, header defaults.
void PlacePicture(PhoneDocument& document, const OneBitPicture& picture);

// Export: the document's pixels as a file of `format`. An NLM is an
// operator logo for that page, a picture otherwise; the network code goes
// into a NOL and an NLM operator logo.
std::vector<std::uint8_t> EncodeDocument(const PhoneDocument& document, OneBitFormat format,
                                         const NetworkCode& network = {});
// Whether exporting the document as `format` stores a network code.
bool StoresNetworkCode(DocumentKind kind, OneBitFormat format);

// Writes EncodeDocument's bytes as `fileName`, replacing a file there only
// once the new one is complete. Throws IoError.
void ExportDocument(const PhoneDocument& document, const std::string& fileName, OneBitFormat format,
                    const NetworkCode& network = {});

}  // namespace tamvero
