#include "Messages.h"

#include "FileSystem.h"

#include <utility>

namespace tamvero {

std::string MessageText(Fault fault, const std::string& subject, int errorNumber)
{
    switch (fault) {
    case Fault::UnknownExtension: return "Unknown picture file extension (." + subject + ")";
    case Fault::CannotOpenFile: return "Cannot open file " + subject;
    case Fault::StreamReadError: return "Stream read error";
    case Fault::BitmapNotValid: return "Bitmap image is not valid";
    case Fault::NotAPhoneFile:
        return subject + " is not a picture message, operator logo, screen or menu file";
    case Fault::SystemError: return IoErrorMessage(errorNumber);
    case Fault::PictureNotRead: return subject;
    case Fault::PictureCutShort: return "Cannot read picture " + subject + ": the file is cut short";
    case Fault::PictureDamaged: return "Cannot read picture " + subject + ": the file is damaged";
    case Fault::PictureFormatUnknown:
        return "Cannot read picture " + subject + ": this is not a picture format Tamvero reads";
    case Fault::PictureTooLarge:
        return "Cannot read picture " + subject + ": the picture is larger than " +
               std::to_string(kMaxPictureMegapixels) + " megapixels";
    }
    return {};
}

// Each system sorts its own numbers (errno, or Windows' error codes) into the
// classes; the words are the same on both.
std::string IoErrorMessage(int errorNumber)
{
    switch (platform::ClassOf(errorNumber)) {
    case platform::ErrorClass::InvalidName: return "Invalid filename";
    case platform::ErrorClass::AccessDenied: return "File access denied";
    case platform::ErrorClass::TooManyOpenFiles: return "Too many open files";
    case platform::ErrorClass::DiskFull: return "Disk full";
    case platform::ErrorClass::Other: break;
    }
    return "I/O error " + std::to_string(errorNumber);
}

std::string WithFullStop(std::string message)
{
    if (!message.empty() &&
        static_cast<unsigned char>(message.back()) > static_cast<unsigned char>('.'))
        message += '.';
    return message;
}

Error::Error(Fault fault, std::string subject, int errorNumber)
    : std::runtime_error(MessageText(fault, subject, errorNumber)),
      fault_(fault),
      subject_(std::move(subject)),
      errorNumber_(errorNumber)
{
}

}  // namespace tamvero
