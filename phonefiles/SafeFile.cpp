#include "SafeFile.h"

#include "IoError.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tamvero {

namespace {

[[noreturn]] void Fail(int errorNumber) { throw IoError(Fault::SystemError, {}, errorNumber); }

// Owns one open descriptor; Close() reports the error that close() gives.
class Descriptor {
public:
    explicit Descriptor(int fd)
        : fd_(fd)
    {
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }
    void Close()
    {
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0 && errno != EINTR)
            Fail(errno);
    }

private:
    int fd_;
};

// Follows symbolic links to the file they name, so that the link survives the save.
std::string ResolveLinks(std::string path)
{
    for (int depth = 0; depth < 40; ++depth) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return path;
        std::vector<char> buffer(PATH_MAX);
        const ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (length < 0)
            Fail(errno);
        std::string target(buffer.data(), static_cast<std::size_t>(length));
        if (target.empty() || target.front() != '/') {
            const auto slash = path.rfind('/');
            target =
                (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + target;
        }
        path = std::move(target);
    }
    Fail(ELOOP);
}

std::string FolderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

void WriteAll(int fd, std::span<const std::uint8_t> bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            Fail(errno);
        }
        if (written == 0)
            Fail(ENOSPC);  // a write that stores nothing: the disk is full
        done += static_cast<std::size_t>(written);
    }
}

// Some file systems cannot sync (EINVAL); that is no reason to fail a save.
void Sync(int fd)
{
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS)
        Fail(errno);
}

// Returns -1 with errno set when the folder refuses a new file.
int CreateTemporary(const std::string& folder, std::string& name)
{
    std::random_device entropy;
    static const char digits[] = "0123456789abcdef";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string suffix;
        for (unsigned value = entropy(), i = 0; i < 8; ++i, value >>= 4)
            suffix += digits[value & 15];
        name = folder + "/.tamvero-" + suffix + ".tmp";
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// Used for targets that are no regular file (a device, a pipe) and when the
// folder allows no new file. Truncating only after the new bytes are in
// avoids needing new disk blocks for what the old file already held.
void WriteInPlace(const std::string& target, std::span<const std::uint8_t> bytes, bool regular)
{
    Descriptor file(::open(target.c_str(), O_WRONLY | O_CLOEXEC | (regular ? 0 : O_TRUNC)));
    if (file.get() < 0)
        Fail(errno);
    WriteAll(file.get(), bytes);
    if (regular) {
        if (::ftruncate(file.get(), static_cast<off_t>(bytes.size())) != 0)
            Fail(errno);
        Sync(file.get());
    }
    file.Close();
}

void SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);  // best effort: the rename is already done
        ::close(fd);
    }
}

}  // namespace

void WriteFileReplacing(const std::string& fileName, std::span<const std::uint8_t> bytes)
{
    if (fileName.empty())
        Fail(ENOENT);
    const std::string target = ResolveLinks(fileName);

    struct stat info {};
    const bool exists = ::stat(target.c_str(), &info) == 0;
    if (!exists && errno != ENOENT)
        Fail(errno);
    if (exists) {
        if (S_ISDIR(info.st_mode))
            Fail(EISDIR);
        // A file the user may not write stays refused, as writing it directly would be.
        if (::access(target.c_str(), W_OK) != 0)
            Fail(errno);
        if (!S_ISREG(info.st_mode))
            return WriteInPlace(target, bytes, false);
    }

    const std::string folder = FolderOf(target);
    std::string temporary;
    const int fd = CreateTemporary(folder, temporary);
    if (fd < 0) {
        const int error = errno;
        if (exists && (error == EACCES || error == EPERM || error == EROFS))
            return WriteInPlace(target, bytes, true);
        Fail(error);
    }

    try {
        Descriptor file(fd);
        WriteAll(file.get(), bytes);
        if (exists)
            ::fchmod(file.get(), info.st_mode & 07777);  // best effort, as for the owner
        Sync(file.get());
        file.Close();
        if (::rename(temporary.c_str(), target.c_str()) != 0)
            Fail(errno);
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
    SyncFolder(folder);
}

}  // namespace tamvero
