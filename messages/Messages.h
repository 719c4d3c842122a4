#pragma once
// Every text the user is shown for a failure, in one place, for the editor's
// error box and the converter alike. The libraries throw typed errors that
// carry what went wrong as a code (and the file name or system error number
// it concerns); their what() is the text built here, without the full stop
// that WithFullStop adds when it is shown. Standard library only.

#include <exception>
#include <stdexcept>
#include <string>

namespace tamvero {

// The program's title: the window's caption, the error box's caption and the
// About box's heading.
inline constexpr const char* kProgramTitle = "Tamvero for LG B1300";

enum class Fault {
    UnknownExtension,      // subject: the file name's extension, without its dot
    CannotOpenFile,        // subject: the file name
    StreamReadError,       // the file ends before the bytes it needs
    BitmapNotValid,        // not a BMP this reader decodes
    NotAPhoneFile,         // subject: the file name
    SystemError,           // a failed system call; the text depends on the error number, and
                           // names the file (subject) where the fault is the file's own
    PictureNotRead,        // subject: the picture decoder's own reason, shown as it is
    PictureCutShort,       // subject: the file name; the file ends inside the picture
    PictureDamaged,        // subject: the file name; its data contradict themselves
    PictureFormatUnknown,  // subject: the file name; no decoder takes its content
    PictureTooLarge,       // subject: the file name; more than kMaxPictureMegapixels
    PictureTooMuchMemory,  // subject: the file name; needs more than kMaxDecodeMemoryGiB
    NoPictureDecoders,     // subject: the file name; detail: why the decoders of PNG, JPEG,
                           // GIF, WebP and TIFF could not be loaded (the loader's words)
    OutputIsInput,         // the converter asked to write over the file it reads
    PictureNotValid,       // subject: the file name; detail: what breaks its format
    KindMismatch,          // subject: the file name; detail: KindMismatchDetail's words
    SaveFailed,            // subject: the file name; detail: why, as another fault words it
    PictureNotSupported,   // subject: the file name; detail: UnsupportedPictureWords
    TargetIsSocket,        // subject: the file name, a socket's
    NoFreeInodes,          // the file system has no room for one more file
    EmptyFileLeft,         // subject: the new file's name; the system error behind it
};

// The largest picture Import picture reads, in millions of pixels. Memory
// does not grow with the picture; this bounds the time a decoding takes.
inline constexpr int kMaxPictureMegapixels = 1000;

// The most a decoder keeps of one picture, in GiB (a progressive JPEG keeps
// its coefficients until its last scan): a picture that needs more is
// refused, whatever its number of pixels.
inline constexpr int kMaxDecodeMemoryGiB = 2;

// Pictures of a format read whose kind is not: what the message names.
enum class UnsupportedPicture {
    AnimatedWebp,
    FloatingPointTiff,
};

// "animated WebP", "floating-point TIFF".
std::string UnsupportedPictureWords(UnsupportedPicture kind);

// The text of a fault, without a final full stop.
std::string MessageText(Fault fault, const std::string& subject, int errorNumber,
                        const std::string& detail = {});

// A phone file's kind as the messages name it ("a screen file"), by the
// kinds' order: picture message, operator logo, screen, menu (the editor's
// page index).
std::string PhoneFileKindWords(int kindIndex);

// What a phone file of one kind is when another was asked for: "a screen
// file, not a menu file".
std::string KindMismatchDetail(int foundKindIndex, int wantedKindIndex);

// The text of a failed system call: the system error number as the editor
// words it ("Invalid filename", "Disk full", ... "I/O error n"), naming
// `fileName` where the words need a file and one is given.
std::string IoErrorMessage(int errorNumber, const std::string& fileName = {});

// What Open says of a file of several frames (an NLM, an NSL): only the
// first is on the page.
std::string FirstFrameOnlyText(const std::string& fileName, int frames);

// The message as it is shown: with a full stop added when the last
// character's code is greater than that of the full stop, so that "Disk full"
// gets one and "... (.jpg)" does not. UTF-8: a non-ASCII last character ends
// in a byte above the full stop, as its code is.
std::string WithFullStop(std::string message);

// A failure of one of the libraries. PictureError (loading a picture) and
// IoError (reading and writing the handset's files) derive from it.
class Error : public std::runtime_error {
public:
    explicit Error(Fault fault, std::string subject = {}, int errorNumber = 0);
    // A fault that needs words of its own beside the subject (PictureNotValid).
    Error(Fault fault, std::string subject, const std::string& detail);

    Fault fault() const { return fault_; }
    // The file name or extension the text names; empty for the other faults.
    const std::string& subject() const { return subject_; }
    // The system's error number behind it; 0 when there is none.
    int errorNumber() const { return errorNumber_; }

private:
    Fault fault_;
    std::string subject_;
    int errorNumber_;
};

// What a command was doing, for the words of a failure that is none of
// the layers' Errors.
enum class Task {
    Draw,  // a tool on the page
    New,
    Open,
    Import,       // Import, Import picture, a dropped file
    ReadPicture,  // the Convert picture panel's reading
    Save,
    Export,
    Copy,
    Paste,
    Undo,
    Redo,
    ChangePicture,  // the Picture menu
    Convert,        // the converter
};

// The words for any exception a command ends with: an Error's own text; a
// system error's words; "Not enough memory to save the file" when memory
// ran out; else "Tamvero met an internal error while saving the file" (a
// logic error, a bug), never what() of a library's exception, which is
// written for programmers. Without a full stop.
std::string FailureText(const std::exception& error, Task task);
// The same for an exception that is no std::exception.
std::string UnknownFailureText(Task task);

// A failed save as the editor shows it: naming the file, "Cannot save NAME:
// File access denied", unless the cause's words name it already.
Error SaveError(const std::string& fileName, const Error& cause);

}  // namespace tamvero
