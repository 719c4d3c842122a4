#include "DocumentOperations.h"

#include "BmpReader.h"

#include <stdexcept>

namespace tamvero {

void ImportBitmap(PhoneDocument& document, const std::string& fileName)
{
    ImportArea(document, ReadBmpArea(fileName, document.width(), document.height()));
}

void ImportArea(PhoneDocument& document, const BmpArea& area)
{
    if (area.width != document.width() || area.height != document.height() ||
        area.black.size() != document.Pixels().size())
        throw std::invalid_argument("ImportArea: the area is not of the document's size");
    ResetDocument(document);
    document.AssignPixels(area.black);
}

void ImportPicture(PhoneDocument& document, const PixelBuffer& picture,
                   const OneBitOptions& options)
{
    ImportPicture(document, ScaleToArea(picture, document.width(), document.height(), options.fit),
                  options);
}

void ImportPicture(PhoneDocument& document, const ScaledPicture& page, const OneBitOptions& options)
{
    if (page.width != document.width() || page.height != document.height())
        throw std::invalid_argument("ImportPicture: the page is not the document's size");
    const std::vector<std::uint8_t> black =
        Dither(page, options);  // may throw: nothing changed yet
    ResetDocument(document);
    document.AssignPixels(black);
}

int OpenPhoneFile(PhoneDocument& document, const PhoneFileContents& file)
{
    if (file.kind != document.kind())
        throw std::invalid_argument("OpenPhoneFile: the file is of another kind");
    ResetDocument(document);
    document.AssignPixels(file.black);
    return file.frameCount;
}

}  // namespace tamvero
