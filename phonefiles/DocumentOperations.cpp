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

int OpenPhoneFile(PhoneDocument& document, const PhoneFileContents& file)
{
    if (file.kind != document.kind())
        throw std::invalid_argument("OpenPhoneFile: the file is of another kind");
    ResetDocument(document);
    document.AssignPixels(file.black);
    return file.frameCount;
}

}  // namespace tamvero
