#include "SafeFile.h"

#include "FileSystem.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <optional>
#include <random>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace tamvero::platform {

namespace {

[[noreturn]] void Fail(int errorNumber) { throw SystemError(errorNumber); }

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

// --- Names -------------------------------------------------------------------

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

// ".NAME.tamvero-XXXXXXXX.tmp" beside the target: whoever finds one left by a
// kill sees which file it was meant to become and which program made it. Long
// names are cut, at a character boundary, to stay within NAME_MAX.
std::string TemporaryName(const std::string& target)
{
    const auto slash = target.rfind('/');
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    constexpr std::size_t kMaxBase = NAME_MAX - 32;
    if (base.size() > kMaxBase) {
        std::size_t cut = kMaxBase;
        while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80)
            --cut;  // not inside a UTF-8 sequence
        base.resize(cut);
    }
    static const char digits[] = "0123456789abcdef";
    std::random_device entropy;
    std::string suffix;
    for (unsigned value = entropy(), i = 0; i < 8; ++i, value >>= 4)
        suffix += digits[value & 15];
    return FolderOf(target) + "/." + base + ".tamvero-" + suffix + ".tmp";
}

// --- The system calls of a save, one small step each -------------------------

// Opens an existing target for writing without waiting: a FIFO without a
// reader gives ENXIO at once. Later writes wait as usual. -1 with errno set.
int OpenExisting(const std::string& target)
{
    const int fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

// A new file beside `target` with `mode` from its creation, so that nobody it is
// not meant for can read it at any point. Unnamed (O_TMPFILE) where the file
// system allows, so that a kill leaves nothing; else named, and `name` says
// which. -1 with errno set when the folder refuses it.
int CreateTemporary(const std::string& target, mode_t mode, std::string& name)
{
    name.clear();
    const int unnamed = ::open(FolderOf(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (unnamed >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
        return unnamed;
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = TemporaryName(target);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    name.clear();
    errno = EEXIST;
    return -1;
}

// Gives an unnamed file the name `path`; fails with EEXIST when it is taken.
int LinkUnnamed(int fd, const std::string& path)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return 0;
    if (errno != ENOENT)
        return -1;
    return ::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH);  // no /proc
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

void SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);  // best effort: the rename is already done
        ::close(fd);
    }
}

// The names of a file's extended attributes (ACLs are among them, as
// system.posix_acl_*); none where the file system has none.
bool ListAttributes(int fd, std::vector<std::string>& names)
{
    names.clear();
    ssize_t size = ::flistxattr(fd, nullptr, 0);
    std::vector<char> list;
    while (size > 0) {
        list.resize(static_cast<std::size_t>(size));
        size = ::flistxattr(fd, list.data(), list.size());
        if (size >= 0 || errno != ERANGE)
            break;
        size = ::flistxattr(fd, nullptr, 0);  // grew meanwhile
    }
    if (size < 0)
        return errno == ENOTSUP;
    for (std::size_t at = 0; at < static_cast<std::size_t>(size);) {
        names.emplace_back(list.data() + at);
        at += names.back().size() + 1;
    }
    return true;
}

// One attribute's value; nullopt when it cannot be read (or is absent).
std::optional<std::vector<char>> AttributeValue(int fd, const std::string& name)
{
    for (;;) {
        const ssize_t size = ::fgetxattr(fd, name.c_str(), nullptr, 0);
        if (size < 0)
            return std::nullopt;
        std::vector<char> value(static_cast<std::size_t>(size));
        const ssize_t read = ::fgetxattr(fd, name.c_str(), value.data(), value.size());
        if (read >= 0) {
            value.resize(static_cast<std::size_t>(read));
            return value;
        }
        if (errno != ERANGE)  // ERANGE: it grew meanwhile
            return std::nullopt;
    }
}

// A value the new file already has is left alone: a security label that the
// system gave it may be one the saver could not set.
bool CopyAttribute(int from, int to, const std::string& name)
{
    const auto value = AttributeValue(from, name);
    if (!value)
        return false;
    if (AttributeValue(to, name) == value)
        return true;
    return ::fsetxattr(to, name.c_str(), value->data(), value->size(), 0) == 0;
}

// Makes the new file's extended attributes exactly the target's: those it got
// from the folder (a default ACL) and the target lacks go, the target's come.
bool CopyAttributes(int from, int to)
{
    std::vector<std::string> wanted;
    std::vector<std::string> present;
    if (!ListAttributes(from, wanted) || !ListAttributes(to, present))
        return false;
    for (const std::string& name : present)
        if (std::find(wanted.begin(), wanted.end(), name) == wanted.end() &&
            ::fremovexattr(to, name.c_str()) != 0)
            return false;
    for (const std::string& name : wanted)
        if (!CopyAttribute(from, to, name))
            return false;
    return true;
}

// Whether the new file has the target's owner, group, mode and attributes.
bool HasIdentity(int temporary, int target, const struct stat& old)
{
    struct stat now {};
    std::vector<std::string> wanted;
    std::vector<std::string> present;
    if (::fstat(temporary, &now) != 0 || now.st_uid != old.st_uid || now.st_gid != old.st_gid ||
        (now.st_mode & 07777) != (old.st_mode & 07777) || !ListAttributes(target, wanted) ||
        !ListAttributes(temporary, present) || wanted.size() != present.size())
        return false;
    for (const std::string& name : wanted) {
        const auto value = AttributeValue(target, name);
        if (!value || AttributeValue(temporary, name) != value)
            return false;
    }
    return true;
}

bool GiveModeAndAttributes(int temporary, int target, const struct stat& old)
{
    return ::fchmod(temporary, old.st_mode & 07777) == 0 && CopyAttributes(target, temporary);
}

// Gives the new file the target's owner, group, mode and extended attributes,
// before it holds a byte. False when any of them cannot be given: the rename
// would then lose it. The mode and attributes go first, while the new file is
// still the saver's own; a change of owner can clear set-user-ID and
// file capabilities, which are then given again.
bool CarryIdentity(int temporary, int target, const struct stat& old)
{
    struct stat now {};
    if (::fstat(temporary, &now) != 0 || !GiveModeAndAttributes(temporary, target, old))
        return false;
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
        ::fchown(temporary, old.st_uid, old.st_gid) != 0)
        return false;
    if (HasIdentity(temporary, target, old))
        return true;
    // fchmod also drops set-group-ID silently for a group the saver is not in.
    return GiveModeAndAttributes(temporary, target, old) && HasIdentity(temporary, target, old);
}

// Reserves `length` bytes for the file, so that a full disk fails here and
// not halfway through overwriting it. False where the file system cannot
// reserve (ramfs, some network file systems); else throws on failure, with
// the file cut back to `oldLength` if the attempt grew it.
bool Reserve(int fd, off_t oldLength, off_t length)
{
    const int error = ::posix_fallocate(fd, 0, length);
    if (error == 0)
        return true;
    if (error == EOPNOTSUPP || error == EINVAL)
        return false;
    struct stat now {};
    if (::fstat(fd, &now) == 0 && now.st_size != oldLength) {
        const int ignored = ::ftruncate(fd, oldLength);
        (void)ignored;  // the reservation's error is the one to report
    }
    Fail(error);
}

// --- The two ways ------------------------------------------------------------

// Rewrites the open target itself: the new length reserved, the bytes, then
// the cut to length, so a shorter file leaves no old tail.
void WriteInPlace(Descriptor& file, const struct stat& old, std::span<const std::uint8_t> bytes)
{
    const auto length = static_cast<off_t>(bytes.size());
    if (length > old.st_size)
        Reserve(file.get(), old.st_size, length);
    WriteAll(file.get(), bytes);
    if (::ftruncate(file.get(), length) != 0)
        Fail(errno);
    Sync(file.get());
    file.Close();
}

// Removes the temporary file's name. A sticky folder lets only a file's owner
// remove it, and the new file may already belong to the target's owner: it is
// then taken back first.
void RemoveName(int fd, const std::string& name)
{
    if (::unlink(name.c_str()) != 0 && errno == EPERM &&
        ::fchown(fd, ::geteuid(), ::getegid()) == 0)
        ::unlink(name.c_str());
}

// Names the finished temporary file `target`. `replace` allows an existing
// target to be replaced. Returns 0 or the error number; the temporary file is
// then left unnamed again, or removed.
int Publish(int fd, std::string& name, const std::string& target, bool replace)
{
    if (name.empty()) {
        if (!replace && LinkUnnamed(fd, target) == 0)
            return 0;
        if (!replace && errno != EEXIST)
            return errno;
        // Someone else created the target meanwhile, or it is to be replaced:
        // rename cannot take an unnamed file, so it is named first.
        for (int attempt = 0;; ++attempt) {
            name = TemporaryName(target);
            if (LinkUnnamed(fd, name) == 0)
                break;
            if (errno != EEXIST || attempt == 99) {
                const int error = errno;
                name.clear();
                return error;
            }
        }
    }
    if (::rename(name.c_str(), target.c_str()) != 0) {
        const int error = errno;
        RemoveName(fd, name);
        name.clear();
        return error;
    }
    name.clear();
    return 0;
}

// Removes a named temporary file on every way out but success.
class TemporaryFile {
public:
    TemporaryFile(const std::string& target, mode_t mode)
        : file_(CreateTemporary(target, mode, name_))
    {
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile()
    {
        if (!name_.empty())
            RemoveName(file_.get(), name_);
    }
    bool created() const { return file_.get() >= 0; }
    int get() const { return file_.get(); }
    void Write(std::span<const std::uint8_t> bytes)
    {
        WriteAll(file_.get(), bytes);
        Sync(file_.get());
    }
    int Publish(const std::string& target, bool replace)
    {
        return platform::Publish(file_.get(), name_, target, replace);
    }
    void Close() { file_.Close(); }

private:
    std::string name_;
    Descriptor file_;
};

// A target that does not exist yet. The new file takes the mode a plain
// create gives (0666 less the umask, or the folder's default ACL) from the
// start: there is no old content to protect.
void CreateNew(const std::string& target, std::span<const std::uint8_t> bytes)
{
    TemporaryFile file(target, 0666);
    if (!file.created())
        Fail(errno);
    file.Write(bytes);
    if (const int error = file.Publish(target, false))
        Fail(error);
    file.Close();
    SyncFolder(FolderOf(target));
}

// The rename way for an existing regular file. False, with nothing changed,
// when it cannot keep the target's identity or the folder refuses it: the
// caller then writes in place.
bool ReplaceByRename(const std::string& target, int targetFd, const struct stat& old,
                     std::span<const std::uint8_t> bytes)
{
    if (old.st_nlink != 1)
        return false;  // a rename would split the links
    TemporaryFile file(target, 0600);
    if (!file.created()) {
        if (errno == EACCES || errno == EPERM || errno == EROFS)
            return false;
        Fail(errno);
    }
    if (!CarryIdentity(file.get(), targetFd, old))
        return false;
    file.Write(bytes);
    // A sticky folder refuses to replace another user's file (EPERM) even
    // when the file itself is writable.
    if (const int error = file.Publish(target, true)) {
        if (error == EPERM)
            return false;
        Fail(error);
    }
    file.Close();
    SyncFolder(FolderOf(target));
    return true;
}

}  // namespace

void WriteFileReplacing(const std::string& fileName, std::span<const std::uint8_t> bytes)
{
    if (fileName.empty())
        Fail(ENOENT);
    const std::string target = ResolveLinks(fileName);

    Descriptor file(OpenExisting(target));
    if (file.get() < 0) {
        if (errno == ENOENT)
            return CreateNew(target, bytes);
        Fail(errno);
    }
    struct stat old {};
    if (::fstat(file.get(), &old) != 0)
        Fail(errno);
    if (!S_ISREG(old.st_mode)) {
        WriteAll(file.get(), bytes);  // a device, a FIFO: a stream, not a file to replace
        file.Close();
        return;
    }
    if (!ReplaceByRename(target, file.get(), old, bytes))
        WriteInPlace(file, old, bytes);
}

}  // namespace tamvero::platform
