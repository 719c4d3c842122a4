#pragma once
// The whole-document operations that the editor's commands and the converter
// share, so that both give the same document, and so the same bytes, for the
// same file.

#include "BmpReader.h"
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

// Open: the document becomes the picture of a phone file read back, header
// defaults and all; returns the file's frame count (0 for the kinds without
// one). Throws std::invalid_argument, changing nothing, when the file is of
// another kind.
int OpenPhoneFile(PhoneDocument& document, const PhoneFileContents& file);

}  // namespace tamvero
