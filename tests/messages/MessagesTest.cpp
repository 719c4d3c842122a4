// The texts the user is shown: each fault's words, the system error numbers'
// words, and the full stop the error box and the converter add.
#include "FileSystem.h"
#include "Messages.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <exception>
#include <iterator>
#include <new>
#include <stdexcept>
#ifdef _WIN32
#include <windows.h>
#endif

using namespace tamvero;

namespace {

#ifdef _WIN32
constexpr int kDiskFull = ERROR_DISK_FULL;
constexpr int kNoFolder = ERROR_PATH_NOT_FOUND;
constexpr int kNoReader = ERROR_PIPE_NOT_CONNECTED;
constexpr int kDenied = ERROR_ACCESS_DENIED;
#else
constexpr int kDiskFull = ENOSPC;
constexpr int kNoFolder = ENOENT;
constexpr int kNoReader = ENXIO;
constexpr int kDenied = EACCES;
#endif

// One fault as it is raised, with the exact text the user must see. Cases without a subject pass
// an empty string, and cases without a system error pass 0.
struct FaultCase {
    Fault fault;
    const char* subject;
    int errorNumber;
    const char* text;
};

class FaultText : public testing::TestWithParam<FaultCase> {};

TEST_P(FaultText, IsTheEditorsWording)
{
    // The subject and the number must come back unchanged even when the text leaves them out. Disk
    // full for out/x.scr does not mention the path, yet subject() still has to return it.
    const FaultCase& c = GetParam();
    const Error error(c.fault, c.subject, c.errorNumber);
    // Compares characters. EXPECT_EQ on two char pointers would compare their addresses.
    EXPECT_STREQ(error.what(), c.text);
    EXPECT_EQ(error.fault(), c.fault);
    EXPECT_EQ(error.subject(), c.subject);
    EXPECT_EQ(error.errorNumber(), c.errorNumber);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FaultText,
    testing::Values(
        FaultCase{Fault::UnknownExtension, "jpg", 0, "Unknown picture file extension (.jpg)"},
        FaultCase{Fault::UnknownExtension, "", 0, "Unknown picture file extension (.)"},
        FaultCase{Fault::CannotOpenFile, "/tmp/a.bmp", ENOENT, "Cannot open file /tmp/a.bmp"},
        FaultCase{Fault::StreamReadError, "", 0, "Stream read error"},
        FaultCase{Fault::BitmapNotValid, "", 0, "Bitmap image is not valid"},
        FaultCase{Fault::NotAPhoneFile, "x.scr", 0,
                  "x.scr is not a picture message, operator logo, screen or menu file"},
        FaultCase{Fault::SystemError, "", kDiskFull, "Disk full"},
        FaultCase{Fault::SystemError, "out/x.scr", kDiskFull, "Disk full"},
        FaultCase{Fault::SystemError, "gone/x.scr", kNoFolder,
                  "The folder of gone/x.scr does not exist"},
        FaultCase{Fault::SystemError, "", kNoFolder, "Invalid filename"},
        FaultCase{Fault::SystemError, "pipe", kNoReader, "No program is reading from pipe"},
        FaultCase{Fault::PictureTooLarge, "big.png", 0,
                  "Cannot read picture big.png: the picture is larger than 1000 megapixels"},
        FaultCase{Fault::PictureTooMuchMemory, "big.jpg", 0,
                  "Cannot read picture big.jpg: the picture needs more than the 2 GiB of memory "
                  "Tamvero allows itself"},
        FaultCase{Fault::OutputIsInput, "photo.png", 0, "OUTPUT is the INPUT file"},
        FaultCase{Fault::PictureNotRead, "Unsupported image format", 0,
                  "Unsupported image format"}));

// The system error numbers are each system's own: errno, or Windows' codes.
#ifdef _WIN32
TEST(IoErrorMessage, WindowsErrorCodesBecomeTheEditorsMessages)
{
    for (auto [error, message] : std::initializer_list<std::pair<DWORD, const char*>>{
             {ERROR_FILE_NOT_FOUND, "Invalid filename"},
             {ERROR_PATH_NOT_FOUND, "Invalid filename"},
             {ERROR_INVALID_NAME, "Invalid filename"},
             {ERROR_FILENAME_EXCED_RANGE, "Invalid filename"},
             {ERROR_ACCESS_DENIED, "File access denied"},
             {ERROR_WRITE_PROTECT, "File access denied"},
             {ERROR_SHARING_VIOLATION, "The file is in use"},
             {ERROR_LOCK_VIOLATION, "The file is in use"},
             {ERROR_UNABLE_TO_REMOVE_REPLACED, "The file is in use"},
             {ERROR_TOO_MANY_OPEN_FILES, "Too many open files"},
             {ERROR_DISK_FULL, "Disk full"},
             {ERROR_HANDLE_DISK_FULL, "Disk full"},
             {1295, "Disk full"},  // ERROR_DISK_QUOTA_EXCEEDED
             {ERROR_FILE_TOO_LARGE, "File too large"},
             {ERROR_BUSY, "The file is in use"},
             {ERROR_PIPE_NOT_CONNECTED, "No program is reading from the file"},
             {ERROR_BROKEN_PIPE, "Broken pipe"},
             {ERROR_NO_DATA, "Broken pipe"},
             {ERROR_CANT_RESOLVE_FILENAME, "Too many levels of symbolic links"},
             {ERROR_CRC, "I/O error 23"},
             {ERROR_NOT_READY, "I/O error 21"}})
        EXPECT_EQ(IoErrorMessage(static_cast<int>(error)), message) << error;
}

#else
TEST(IoErrorMessage, SystemErrorsBecomeTheEditorsMessages)
{
    for (auto [error, message] : std::initializer_list<std::pair<int, const char*>>{
             {ENOENT, "Invalid filename"},
             {ENOTDIR, "Invalid filename"},
             {ENAMETOOLONG, "Invalid filename"},
             {ELOOP, "Too many levels of symbolic links"},
             {EACCES, "File access denied"},
             {EPERM, "File access denied"},
             {EROFS, "The file system is read-only"},
             {EISDIR, "The file is a folder"},
             {EXDEV, "A file cannot be moved to another file system"},
             {EBADF, "The file is not open for writing"},
             {ETXTBSY, "File access denied"},
             {EMFILE, "Too many open files"},
             {ENFILE, "Too many open files"},
             {ENOSPC, "Disk full"},
             {EDQUOT, "Disk full"},
             {EFBIG, "File too large"},
             {EBUSY, "The file is in use"},
             {ENXIO, "No program is reading from the file"},
             {EPIPE, "Broken pipe"},
             {EIO, "I/O error 5"},
             {EAGAIN, "I/O error 11"}})
        EXPECT_EQ(IoErrorMessage(error), message) << error;
}
#endif

TEST(WithFullStop, AddsOneAfterACharacterAboveTheFullStop)
{
    // The rule looks at the last byte alone: a stop is added when it is greater than '.', which is
    // 0x2E. So '/' (0x2F) gets one, while ')' (0x29), ',' (0x2C) and '-' (0x2D) do not. The
    // Cyrillic word ends in 0xB0, which is negative where char is signed, so the comparison has to
    // be unsigned. An empty message has no last byte and stays empty.
    for (auto [message, shown] : std::initializer_list<std::pair<const char*, const char*>>{
             {"Disk full", "Disk full."},
             {"Cannot open file 1", "Cannot open file 1."},
             {"Cannot open file /tmp/", "Cannot open file /tmp/."},  // '/' is above '.'
             {"Unknown picture file extension (.jpg)", "Unknown picture file extension (.jpg)"},
             {"Cannot open file a.", "Cannot open file a."},  // '.' is not above itself
             {"Cannot open file a-", "Cannot open file a-"},  // '-' is below '.'
             {"a,", "a,"},
             {"Ошибка", "Ошибка."},  // a UTF-8 letter ends in a byte above '.'
             {"", ""}})
        EXPECT_EQ(WithFullStop(message), shown) << message;
}

// A failure none of the layers words gets words of its own, never the
// library's what(), which is written for programmers.
TEST(FailureText, WordsWhatTheCommandWasDoing)
{
    constexpr std::size_t kCases = 6;
    const std::exception_ptr cases[kCases] = {
        std::make_exception_ptr(Error(Fault::CannotOpenFile, "/tmp/a.bmp")),
        std::make_exception_ptr(platform::SystemError(kDiskFull)),
        std::make_exception_ptr(std::bad_alloc()),
        std::make_exception_ptr(std::logic_error("vector::_M_range_check: __n (which is 9)")),
        std::make_exception_ptr(std::length_error("basic_string::_M_create")),
        std::make_exception_ptr(std::runtime_error("")),
    };
    const struct {
        Task task;
        const char* texts[kCases];
    } rows[] = {
        {Task::Save,
         {"Cannot open file /tmp/a.bmp", "Disk full", "Not enough memory to save the file",
          "Tamvero met an internal error while saving the file",
          "Tamvero met an internal error while saving the file",
          "Tamvero met an internal error while saving the file"}},
        {Task::Draw,
         {"Cannot open file /tmp/a.bmp", "Disk full", "Not enough memory to draw on the page",
          "Tamvero met an internal error while drawing on the page",
          "Tamvero met an internal error while drawing on the page",
          "Tamvero met an internal error while drawing on the page"}},
        {Task::Convert,
         {"Cannot open file /tmp/a.bmp", "Disk full", "Not enough memory to convert the picture",
          "Tamvero met an internal error while converting the picture",
          "Tamvero met an internal error while converting the picture",
          "Tamvero met an internal error while converting the picture"}},
    };
    for (const auto& row : rows)
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            try {
                std::rethrow_exception(cases[i]);
            } catch (const std::exception& error) {
                EXPECT_EQ(FailureText(error, row.task), row.texts[i]) << error.what();
            }
        }
    EXPECT_EQ(UnknownFailureText(Task::Paste),
              "Tamvero met an internal error while pasting the picture");
}

TEST(SaveError, NamesTheFileUnlessTheCauseDoes)
{
    const Error denied(Fault::SystemError, "", kDenied);
    EXPECT_STREQ(SaveError("out/x.scr", denied).what(),
                 "Cannot save out/x.scr: File access denied");
    EXPECT_EQ(SaveError("out/x.scr", denied).fault(), Fault::SaveFailed);
    const Error gone(Fault::SystemError, "gone/x.scr", kNoFolder);
    EXPECT_STREQ(SaveError("gone/x.scr", gone).what(), "The folder of gone/x.scr does not exist");
    EXPECT_STREQ(SaveError("", denied).what(), "File access denied");
}

}  // namespace
