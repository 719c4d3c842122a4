#include "PictureLoader.h"

#include "BmpReader.h"
#include "FileSystem.h"

#include <QImageReader>
#include <QString>

using tamvero::Fault;
using tamvero::PictureError;
namespace platform = tamvero::platform;

void CheckPictureFile(const std::string& fileName)
{
    try {
        const platform::InputFile file(platform::PathFromUtf8(fileName));
        if (!file.IsRegular())
            throw PictureError(Fault::CannotOpenFile, fileName);
    } catch (const platform::SystemError&) {  // missing, a folder, no access
        throw PictureError(Fault::CannotOpenFile, fileName);
    }
}

bool IsPictureFile(const std::string& fileName)
{
    try {
        CheckPictureFile(fileName);
    } catch (const PictureError&) {
        return false;
    }
    // A regular file now: the reader's look at its first bytes cannot wait.
    return QImageReader(QString::fromStdString(fileName)).canRead();
}
