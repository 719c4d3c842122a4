#pragma once
// The whole-document operations that the editor's commands and the converter
// share, so that both give the same document, and so the same bytes, for the
// same file.

#include "BmpReader.h"
#include "Dither.h"
#include "PhoneDocument.h"
#include "PhoneFile.h"

#include <string>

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

// Open: the document becomes the picture of a phone file read back, header
// defaults and all; returns the file's frame count (0 for the kinds without
// one). Throws std::invalid_argument, changing nothing, when the file is of
// another kind.
int OpenPhoneFile(PhoneDocument& document, const PhoneFileContents& file);

}  // namespace tamvero
