#include "Messages.h"

#include "FileSystem.h"

#include <new>
#include <utility>

namespace tamvero {

std::string MessageText(Fault fault, const std::string& subject, int errorNumber,
                        const std::string& detail)
{
    switch (fault) {
    case Fault::UnknownExtension: return "Unknown picture file extension (." + subject + ")";
    case Fault::CannotOpenFile: return "Cannot open file " + subject;
    case Fault::StreamReadError: return "Stream read error";
    case Fault::BitmapNotValid: return "Bitmap image is not valid";
    case Fault::NotAPhoneFile:
        return subject + " is not a picture message, operator logo, screen or menu file";
    case Fault::SystemError: return IoErrorMessage(errorNumber, subject);
    case Fault::PictureNotRead: return subject;
    case Fault::PictureCutShort:
        return "Cannot read picture " + subject + ": the file is cut short";
    case Fault::PictureDamaged: return "Cannot read picture " + subject + ": the file is damaged";
    case Fault::PictureFormatUnknown:
        return "Cannot read picture " + subject + ": this is not a picture format Tamvero reads";
    case Fault::PictureTooLarge:
        return "Cannot read picture " + subject + ": the picture is larger than " +
               std::to_string(kMaxPictureMegapixels) + " megapixels";
    case Fault::PictureTooMuchMemory:
        return "Cannot read picture " + subject + ": the picture needs more than the " +
               std::to_string(kMaxDecodeMemoryGiB) + " GiB of memory Tamvero allows itself";
    case Fault::NoPictureDecoders:
        return "Cannot read picture " + subject + ": the picture decoders cannot be loaded (" +
               detail + ")";
    case Fault::OutputIsInput: return "OUTPUT is the INPUT file";
    case Fault::PictureNotValid: return "Cannot read " + subject + ": " + detail;
    case Fault::KindMismatch: return subject + " is " + detail;
    case Fault::SaveFailed: return "Cannot save " + subject + ": " + detail;
    case Fault::PictureNotSupported:
        return "Cannot read picture " + subject + ": " + detail + " is not supported";
    case Fault::TargetIsSocket: return subject + " is a socket";
    case Fault::NoFreeInodes: return "No free inodes on the file system";
    case Fault::EmptyFileLeft:
        return IoErrorMessage(errorNumber, subject) + ": an empty " + subject +
               " was left: the folder is append-only";
    }
    return {};
}

std::string UnsupportedPictureWords(UnsupportedPicture kind)
{
    switch (kind) {
    case UnsupportedPicture::AnimatedWebp: return "animated WebP";
    case UnsupportedPicture::FloatingPointTiff: return "floating-point TIFF";
    }
    return "this kind of picture";
}

std::string PhoneFileKindWords(int kindIndex)
{
    switch (kindIndex) {
    case 0: return "a picture message file";
    case 1: return "an operator logo file";
    case 2: return "a screen file";
    case 3: return "a menu file";
    default: return "a phone file";
    }
}

// Both arguments are plain ints, so swapping them compiles and reverses the meaning: the kind
// found comes first.
std::string KindMismatchDetail(int foundKindIndex, int wantedKindIndex)
{
    return PhoneFileKindWords(foundKindIndex) + ", not " + PhoneFileKindWords(wantedKindIndex);
}

namespace {

// Each system sorts its own numbers (errno, or Windows' error codes) into the
// classes; the words are the same on both. The second text, where there is
// one, names the file (NAME) and is used when the file is known.
struct SystemErrorText {
    platform::ErrorClass errorClass;
    const char* text;
    const char* naming;
};

constexpr SystemErrorText kSystemErrorTexts[] = {
    {platform::ErrorClass::InvalidName, "Invalid filename", nullptr},
    {platform::ErrorClass::NotFound, "Invalid filename", "The folder of NAME does not exist"},
    {platform::ErrorClass::LinkLoop, "Too many levels of symbolic links", nullptr},
    {platform::ErrorClass::AccessDenied, "File access denied", nullptr},
    {platform::ErrorClass::TooManyOpenFiles, "Too many open files", nullptr},
    {platform::ErrorClass::DiskFull, "Disk full", nullptr},
    {platform::ErrorClass::FileTooLarge, "File too large", nullptr},
    {platform::ErrorClass::InUse, "The file is in use", nullptr},
    {platform::ErrorClass::NoReader, "No program is reading from the file",
     "No program is reading from NAME"},
    {platform::ErrorClass::BrokenPipe, "Broken pipe", nullptr},
    {platform::ErrorClass::DeviceName, "The name is a device name on Windows and cannot be a file",
     "NAME is a device name on Windows and cannot be a file"},
    {platform::ErrorClass::IsFolder, "The file is a folder", "NAME is a folder"},
    {platform::ErrorClass::ReadOnlyFileSystem, "The file system is read-only",
     "NAME is on a read-only file system"},
    {platform::ErrorClass::CrossDevice, "A file cannot be moved to another file system",
     "NAME was not saved: the new file could not be moved across file systems"},
    {platform::ErrorClass::NotOpenForWriting, "The file is not open for writing",
     "NAME is not open for writing"},
};

}  // namespace

std::string IoErrorMessage(int errorNumber, const std::string& fileName)
{
    const platform::ErrorClass errorClass = platform::ClassOf(errorNumber);
    for (const SystemErrorText& entry : kSystemErrorTexts) {
        if (entry.errorClass != errorClass)
            continue;
        if (entry.naming == nullptr || fileName.empty())
            return entry.text;
        std::string text = entry.naming;
        // A device name is the name's last part alone, wherever the folder.
        const std::string named =
            errorClass == platform::ErrorClass::DeviceName
                ? fileName.substr(fileName.find_last_of(platform::kFolderSeparators) + 1)
                : fileName;
        return text.replace(text.find("NAME"), 4, named);
    }
    return "I/O error " + std::to_string(errorNumber);
}

std::string FirstFrameOnlyText(const std::string& fileName, int frames)
{
    return fileName + " holds " + std::to_string(frames) + " frames; only the first was opened";
}

std::string WithFullStop(std::string message)
{
    // Compared as unsigned, since a UTF-8 byte in a signed char would be negative and miss its
    // full stop. A message already ending in a full stop does not get a second one, and an empty
    // one stays empty.
    if (!message.empty() &&
        static_cast<unsigned char>(message.back()) > static_cast<unsigned char>('.'))
        message += '.';
    return message;
}

// The base class is initialised before the members, so MessageText reads subject before it is
// moved into subject_.
Error::Error(Fault fault, std::string subject, int errorNumber)
    : std::runtime_error(MessageText(fault, subject, errorNumber)),
      fault_(fault),
      subject_(std::move(subject)),
      errorNumber_(errorNumber)
{
}

// Passes 0 as the error number, so SystemError belongs with the other constructor. The detail
// survives only inside what(); it has no accessor.
Error::Error(Fault fault, std::string subject, const std::string& detail)
    : std::runtime_error(MessageText(fault, subject, 0, detail)),
      fault_(fault),
      subject_(std::move(subject)),
      errorNumber_(0)
{
}

namespace {

struct TaskWords {
    const char* toDo;   // after "Not enough memory to"
    const char* doing;  // after "... met an internal error while"
};

TaskWords WordsOf(Task task)
{
    switch (task) {
    case Task::Draw: return {"draw on the page", "drawing on the page"};
    case Task::New: return {"clear the page", "clearing the page"};
    case Task::Open: return {"open the file", "opening the file"};
    case Task::Import: return {"import the picture", "importing the picture"};
    case Task::ReadPicture: return {"read the picture", "reading the picture"};
    case Task::Save: return {"save the file", "saving the file"};
    case Task::Export: return {"export the page", "exporting the page"};
    case Task::Copy: return {"copy the page", "copying the page"};
    case Task::Paste: return {"paste the picture", "pasting the picture"};
    case Task::Undo: return {"undo the step", "undoing the step"};
    case Task::Redo: return {"redo the step", "redoing the step"};
    case Task::ChangePicture: return {"change the picture", "changing the picture"};
    case Task::Convert: return {"convert the picture", "converting the picture"};
    }
    return {"go on", "working"};
}

}  // namespace

std::string FailureText(const std::exception& error, Task task)
{
    if (dynamic_cast<const Error*>(&error) != nullptr)
        return error.what();
    if (const auto* system = dynamic_cast<const platform::SystemError*>(&error))
        return IoErrorMessage(system->number());
    if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr)
        return std::string("Not enough memory to ") + WordsOf(task).toDo;
    return UnknownFailureText(task);
}

std::string UnknownFailureText(Task task)
{
    return std::string("Tamvero met an internal error while ") + WordsOf(task).doing;
}

Error SaveError(const std::string& fileName, const Error& cause)
{
    const std::string words = cause.what();
    if (fileName.empty() || words.find(fileName) != std::string::npos)
        return cause;
    return Error(Fault::SaveFailed, fileName, words);
}

}  // namespace tamvero
