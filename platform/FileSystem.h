#pragma once
// The few file calls that differ between POSIX and Windows, behind one
// interface. FileSystemPosix.cpp and FileSystemWindows.cpp implement it and
// the build picks one. Names are std::filesystem::path (UTF-16 on Windows, so
// no name is lost to a code page); content is always binary, never text mode.
// Failures throw SystemError with the system's own error number: errno, or
// GetLastError() on Windows. Standard library and the system's C API only.

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tamvero::platform {

class SystemError : public std::runtime_error {
public:
    explicit SystemError(int number);
    int number() const { return number_; }

private:
    int number_;
};

// How the editor words a system error number: the same few classes on both
// systems, each system's own numbers sorted into them.
enum class ErrorClass {
    InvalidName,
    NotFound,  // no such file, or no such folder on the way to it
    LinkLoop,
    AccessDenied,
    TooManyOpenFiles,
    DiskFull,
    FileTooLarge,  // a file-size limit
    InUse,         // busy: a mount point, or a file another program keeps replacing
    NoReader,      // a FIFO that nothing reads
    BrokenPipe,    // its reader went away
    DeviceName,    // Windows: CON, NUL, COM1, ... name devices, never files
    IsFolder,      // a folder where a file was meant
    ReadOnlyFileSystem,
    CrossDevice,        // a rename between two file systems
    NotOpenForWriting,  // /dev/fd/N of a descriptor closed, or open for reading only
    Other
};
ErrorClass ClassOf(int number);

#ifdef _WIN32
// The error number of a name that Windows takes for a device (CON, PRN, AUX,
// NUL, COM1 to COM9, LPT1 to LPT9, in any letter case, with or without an
// extension): an application's own code (bit 29), no system's.
inline constexpr int kDeviceNameError = 0x20000000 | 1;
// Whether the last part of `path` is such a name.
bool IsDeviceName(const std::filesystem::path& path);
#endif

// The program keeps file names as UTF-8 text; these turn it into a path and
// back, the same on both systems (on POSIX the bytes pass through unchanged).
std::filesystem::path PathFromUtf8(std::string_view text);
std::string Utf8FromPath(const std::filesystem::path& path);

// The characters that end a folder's name in a path: Windows takes both.
#ifdef _WIN32
inline constexpr std::string_view kFolderSeparators = "/\\";
#else
inline constexpr std::string_view kFolderSeparators = "/";
#endif

// A file open for reading, at any offset. Other programs may read, write,
// rename and delete it meanwhile, as they could with any POSIX descriptor.
class InputFile {
public:
    // Throws SystemError, also for a folder.
    explicit InputFile(const std::filesystem::path& path);
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();

    // A regular file on a disk; a device or a pipe is not. The readers of
    // pictures and phone files take only a regular file. Opening never waits,
    // not even for a FIFO's writer.
    bool IsRegular() const { return regular_; }
    // The size at opening; 0 when it is not a regular file.
    std::uint64_t Size() const { return size_; }
    // Reads the next out.size() bytes, fewer only where the file ends; works
    // for pipes and devices too.
    std::size_t Read(std::span<std::uint8_t> out);
    // Reads out.size() bytes at `offset` of a regular file, fewer only where the file ends.
    std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> out);

private:
    std::intptr_t handle_ = -1;
    bool regular_ = false;
    std::uint64_t size_ = 0;
};

}  // namespace tamvero::platform
