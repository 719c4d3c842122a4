#include "DocumentOperations.h"

#include "BmpReader.h"

#include <stdexcept>

namespace tamvero {

void ImportBitmap(PhoneDocument& document, const std::string& fileName)
{
    const BmpArea area = ReadBmpArea(fileName, document.width(), document.height());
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
