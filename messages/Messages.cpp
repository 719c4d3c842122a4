#include "Messages.h"

#include <cerrno>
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
    }
    return {};
}

std::string IoErrorMessage(int errorNumber)
{
    switch (errorNumber) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return "Invalid filename";
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY: return "File access denied";
    case EMFILE:
    case ENFILE: return "Too many open files";
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return "Disk full";
    default: return "I/O error " + std::to_string(errorNumber);
    }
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
