// The file calls on POSIX systems.
#include "FileSystem.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tamvero::platform {

namespace {

int Descriptor(std::intptr_t handle) { return static_cast<int>(handle); }

}  // namespace

SystemError::SystemError(int number)
    : std::runtime_error("system error " + std::to_string(number)),
      number_(number)
{
}

ErrorClass ClassOf(int number)
{
    switch (number) {
    case ENOENT: return ErrorClass::NotFound;
    case ENOTDIR:
    case ENAMETOOLONG: return ErrorClass::InvalidName;
    case ELOOP: return ErrorClass::LinkLoop;
    case EACCES:
    case EPERM:
    case ETXTBSY: return ErrorClass::AccessDenied;
    case EISDIR: return ErrorClass::IsFolder;
    case EROFS: return ErrorClass::ReadOnlyFileSystem;
    case EXDEV: return ErrorClass::CrossDevice;
    case EBADF: return ErrorClass::NotOpenForWriting;
    case EMFILE:
    case ENFILE: return ErrorClass::TooManyOpenFiles;
    case ENOSPC:
    case EDQUOT: return ErrorClass::DiskFull;
    case EFBIG: return ErrorClass::FileTooLarge;
    case EBUSY: return ErrorClass::InUse;
    case ENXIO: return ErrorClass::NoReader;
    case EPIPE: return ErrorClass::BrokenPipe;
    default: return ErrorClass::Other;
    }
}

std::filesystem::path PathFromUtf8(std::string_view text) { return std::string(text); }

std::string Utf8FromPath(const std::filesystem::path& path) { return path.string(); }

InputFile::InputFile(const std::filesystem::path& path)
{
    // Without O_NONBLOCK, opening a FIFO waits for a writer for ever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw SystemError(errno);
    struct stat info {};
    const int error = ::fstat(fd, &info) != 0 ? errno
                      // Opening a folder succeeds on POSIX; refuse it as Windows does.
                      : S_ISDIR(info.st_mode) ? EISDIR
                                              : 0;
    if (error != 0) {
        ::close(fd);
        throw SystemError(error);
    }
    handle_ = fd;
    regular_ = S_ISREG(info.st_mode);
    size_ = regular_ && info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

InputFile::~InputFile()
{
    if (handle_ >= 0)
        ::close(Descriptor(handle_));
}

namespace {

// Reads until `out` is full or the file ends, going on after a signal;
// `readSome(done)` is one read(2) or pread(2) into out from byte `done` on.
template <typename ReadSome>
std::size_t ReadFully(std::span<std::uint8_t> out, ReadSome readSome)
{
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t got = readSome(done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw SystemError(errno);
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

}  // namespace

std::size_t InputFile::Read(std::span<std::uint8_t> out)
{
    return ReadFully(out, [&](std::size_t done) {
        return ::read(Descriptor(handle_), out.data() + done, out.size() - done);
    });
}

std::size_t InputFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out)
{
    return ReadFully(out, [&](std::size_t done) {
        return ::pread(Descriptor(handle_), out.data() + done, out.size() - done,
                       static_cast<off_t>(offset + done));
    });
}

}  // namespace tamvero::platform
