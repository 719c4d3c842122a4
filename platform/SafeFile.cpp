#include "SafeFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <optional>
#include <random>
#include <string_view>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tamvero::platform {

namespace {

// One convention: a failed system call throws SystemError at once. A step
// that the system may refuse only for a reason that sends the save the other
// way (in place instead of by rename) says so by returning false. Clean-up after a failure is best effort and reports
// nothing, so that the first error is the one the user reads.

[[noreturn]] void Fail(int errorNumber) { throw SystemError(errorNumber); }

int Check(int result)
{
    if (result < 0)
        Fail(errno);
    return result;
}

// Owns one open descriptor; Close() reports the error that close() gives.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd)
        : fd_(fd)
    {
    }
    Descriptor(Descriptor&& other) noexcept
        : fd_(std::exchange(other.fd_, -1))
    {
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor& operator=(Descriptor&&) = delete;
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    void Close()
    {
        const int fd = std::exchange(fd_, -1);
        if (::close(fd) != 0 && errno != EINTR)
            Fail(errno);
    }
    // The close after a successful fsync: the bytes are on the disk, so an
    // error now (a network file system's late word) can lose nothing, and
    // reporting it would call a finished save failed.
    void CloseSynced() { ::close(std::exchange(fd_, -1)); }

private:
    int fd_ = -1;
};

struct stat StatOf(int fd)
{
    struct stat info {};
    Check(::fstat(fd, &info));
    return info;
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether `path` still leads to the open file: another save may have renamed
// its file over the name, or removed it, since it was opened.
bool NamesFile(const std::string& path, int fd)
{
    struct stat named {};
    const struct stat opened = StatOf(fd);
    return opened.st_nlink > 0 && ::stat(path.c_str(), &named) == 0 && SameFile(named, opened);
}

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

// ".NAME.tamvero-" of ".NAME.tamvero-XXXXXXXX.tmp" beside the target: whoever
// finds one left by a kill sees which file it was meant to become and which
// program made it. Long names are cut, at a character boundary, to stay
// within NAME_MAX.
std::string TemporaryPrefix(const std::string& target)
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
    return "." + base + ".tamvero-";
}

constexpr std::size_t kSuffixDigits = 8;
constexpr std::string_view kTemporaryEnd = ".tmp";

std::string TemporaryName(const std::string& target)
{
    static const char digits[] = "0123456789abcdef";
    std::random_device entropy;
    std::string suffix;
    for (unsigned value = entropy(), i = 0; i < kSuffixDigits; ++i, value >>= 4)
        suffix += digits[value & 15];
    return FolderOf(target) + "/" + TemporaryPrefix(target) + suffix + std::string(kTemporaryEnd);
}

bool IsTemporaryName(std::string_view name, std::string_view prefix)
{
    if (name.size() != prefix.size() + kSuffixDigits + kTemporaryEnd.size() ||
        !name.starts_with(prefix) || !name.ends_with(kTemporaryEnd))
        return false;
    const std::string_view suffix = name.substr(prefix.size(), kSuffixDigits);
    return suffix.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// The descriptor of this process that `name` stands for: /dev/stdout,
// /dev/fd/N, /proc/self/fd/N and the like, also through links to them. Such a
// name is an open file of the caller's (a shell's redirection), not a path to
// replace: opened again, it would lose the descriptor's offset and O_APPEND,
// and a rename would swap the file the shell holds for a new one.
std::optional<int> DescriptorNamed(std::string path)
{
    for (int depth = 0; depth < 40; ++depth) {
        std::string plain;
        for (const char c : path)
            if (c != '/' || plain.empty() || plain.back() != '/')
                plain += c;
        std::optional<long> number;
        if (plain == "/dev/stdin" || plain == "/dev/stdout" || plain == "/dev/stderr")
            number = plain == "/dev/stdin" ? 0 : plain == "/dev/stdout" ? 1 : 2;
        const std::string folders[] = {"/dev/fd/", "/proc/self/fd/", "/proc/thread-self/fd/",
                                       "/proc/" + std::to_string(::getpid()) + "/fd/"};
        for (const std::string& folder : folders)
            if (!number && plain.starts_with(folder) && plain.size() > folder.size() &&
                plain.size() - folder.size() <= 9 &&
                plain.find_first_not_of("0123456789", folder.size()) == std::string::npos)
                number = std::stol(plain.substr(folder.size()));
        if (number) {
            // Only where the name really leads to that open file. A descriptor
            // that is closed, or open for reading only, cannot take the bytes.
            const int fd = static_cast<int>(*number);
            struct stat opened {};
            struct stat named {};
            if (::fstat(fd, &opened) != 0)
                Fail(errno);  // EBADF
            const int flags = ::fcntl(fd, F_GETFL);
            if (::stat(path.c_str(), &named) != 0 || !SameFile(opened, named))
                return std::nullopt;
            if (flags >= 0 && (flags & O_ACCMODE) == O_RDONLY)
                Fail(EBADF);
            return fd;
        }
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return std::nullopt;
        std::vector<char> buffer(PATH_MAX);
        const ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (length <= 0)
            return std::nullopt;
        std::string target(buffer.data(), static_cast<std::size_t>(length));
        if (target.front() != '/')
            target = FolderOf(path) + "/" + target;
        path = std::move(target);
    }
    return std::nullopt;
}

// --- The system calls of a save, one small step each -------------------------

// Opens an existing target for writing without waiting: a FIFO without a
// reader gives ENXIO at once. Later writes wait as usual. No descriptor when
// there is no such file (the target is then created).
Descriptor OpenExisting(const std::string& target)
{
    const int fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT)
        return {};
    struct stat info {};
    if (fd < 0 && errno == ENXIO && ::stat(target.c_str(), &info) == 0 && S_ISSOCK(info.st_mode))
        throw SaveConditionError(ENXIO, SaveCondition::TargetIsSocket);
    Descriptor file(Check(fd));
    Check(::fcntl(fd, F_SETFL, Check(::fcntl(fd, F_GETFL)) & ~O_NONBLOCK));
    return file;
}

// A file-size limit (ulimit -f) stops a write halfway, with SIGXFSZ or
// EFBIG; it is checked before anything is written.
void CheckSizeLimit(std::size_t length)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        length > limit.rlim_cur)
        Fail(EFBIG);
}

// A file that cannot be created for want of room: ENOSPC also when blocks are
// left but no inode is, which is then said.
[[noreturn]] void FailCreating(int errorNumber, const std::string& folder)
{
    struct statvfs info {};
    if (errorNumber == ENOSPC && ::statvfs(folder.c_str(), &info) == 0 && info.f_files > 0 &&
        info.f_favail == 0)
        throw SaveConditionError(ENOSPC, SaveCondition::NoFreeInodes);
    Fail(errorNumber);
}

// Whether a file can be renamed into, and its temporary file removed from,
// `folder`: an append-only or immutable folder takes new names but lets none
// go, so a temporary file could never be removed again.
bool CanRenameIn(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return true;  // the creation of the temporary file says why
    int flags = 0;
    const bool locked =
        ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL));
    ::close(fd);
    return !locked;
}

// Whether the open file is a mount point of its own, as a file bind-mounted
// into a container is: rename cannot replace it (EBUSY).
bool IsMountPoint(int fd)
{
#ifdef STATX_ATTR_MOUNT_ROOT
    struct statx info {};
    return ::statx(fd, "", AT_EMPTY_PATH, 0, &info) == 0 &&
           (info.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) &&
           (info.stx_attributes & STATX_ATTR_MOUNT_ROOT);
#else
    (void)fd;
    return false;
#endif
}

// Removes the temporary files that earlier saves of `target` left when they
// were killed: those of this program's naming that no running save holds
// (each save holds an flock on its own). Best effort.
void RemoveLeftovers(const std::string& target)
{
    const std::string folder = FolderOf(target);
    const std::string prefix = TemporaryPrefix(target);
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        if (!IsTemporaryName(entry->d_name, prefix))
            continue;
        const std::string path = folder + "/" + entry->d_name;
        // Opened only to be locked, never read: a target of mode 0200 leaves a
        // temporary file its owner may write but not read.
        constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        int fd = ::open(path.c_str(), O_RDONLY | kFlags);
        if (fd < 0 && errno == EACCES)
            fd = ::open(path.c_str(), O_WRONLY | kFlags);
        if (fd < 0)
            continue;
        struct stat opened {};
        struct stat named {};
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.c_str(), &named) == 0 &&
            SameFile(opened, named))
            ::unlink(path.c_str());
        ::close(fd);
    }
    ::closedir(dir);
}

// Links an unnamed file under `path`; false when the name is taken.
bool TryLink(int fd, const std::string& path)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    if (errno == ENOENT)  // no /proc
        if (::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0)
            return true;
    if (errno != EEXIST)
        Fail(errno);
    return false;
}

// A new file beside `target` with `mode` from its creation, so that nobody it is
// not meant for can read it at any point, and locked while it is in use, so
// that another save does not take it for a leftover. Unnamed (O_TMPFILE)
// where the file system allows, so that a kill leaves nothing; else named,
// and `name` says which.
Descriptor CreateTemporary(const std::string& target, mode_t mode, std::string& name)
{
    name.clear();
    const int unnamed = ::open(FolderOf(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (unnamed >= 0) {
        Descriptor file(unnamed);
        ::flock(unnamed,
                LOCK_EX);  // nobody else can open it yet; a file system without locks is fine
        return file;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        FailCreating(errno, FolderOf(target));
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = TemporaryName(target);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0) {
            name.clear();
            FailCreating(errno, FolderOf(target));
        }
        Descriptor file(fd);
        // Between the creation and the lock another save may have removed it
        // as a leftover: then it is no longer named, and a new one is made.
        if ((::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK) && NamesFile(name, fd))
            return file;
    }
    name.clear();
    Fail(EEXIST);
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

constexpr const char* kCapabilityAttribute = "security.capability";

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

// A file system that keeps no modes (FAT through FUSE) refuses every fchmod
// (ENOSYS); whether the new file's mode is the target's anyway is then for
// HasIdentity to say.
bool GiveModeAndAttributes(int temporary, int target, const struct stat& old)
{
    return (::fchmod(temporary, old.st_mode & 07777) == 0 || errno == ENOSYS) &&
           CopyAttributes(target, temporary);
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
// not halfway through overwriting it; also for a shorter file, whose old
// blocks may be holes. False where the file system cannot reserve (ext3,
// ramfs, FUSE, some network file systems); else throws on failure, with the
// file cut back to `oldLength` if the attempt grew it. fallocate itself and
// not posix_fallocate: where the file system has none, glibc's stand-in reads
// every block through the descriptor, which a save opens write-only (EBADF).
bool TryReserve(int fd, off_t oldLength, off_t length)
{
    if (length == 0)
        return true;
    int result = 0;
    do
        result = ::fallocate(fd, 0, 0, length);
    while (result != 0 && errno == EINTR);
    if (result == 0)
        return true;
    const int error = errno;
    if (error == EOPNOTSUPP || error == ENOSYS || error == EINVAL)
        return false;
    struct stat now {};
    if (::fstat(fd, &now) == 0 && now.st_size != oldLength) {
        const int ignored = ::ftruncate(fd, oldLength);
        (void)ignored;  // the reservation's error is the one to report
    }
    Fail(error);
}

void WriteAllAt(int fd, std::span<const std::uint8_t> bytes, off_t offset)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::pwrite(fd, bytes.data() + done, bytes.size() - done,
                                         offset + static_cast<off_t>(done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            Fail(written < 0 ? errno : ENOSPC);
        done += static_cast<std::size_t>(written);
    }
}

// --- The two ways ------------------------------------------------------------

// Rewrites the open target itself, with the window in which a kill mixes old
// and new bytes as short as it can be: the length reserved, the whole file in
// one write, then the cut to length, so a shorter file leaves no old tail.
void WriteInPlace(int fd, const struct stat& old, std::span<const std::uint8_t> bytes)
{
    const auto length = static_cast<off_t>(bytes.size());
    // A write clears the file's capability; only a saver who may set one
    // (CAP_SETFCAP) can give it back.
    const auto capability = AttributeValue(fd, kCapabilityAttribute);
    if (!TryReserve(fd, old.st_size, length) && length > old.st_size) {
        // No reservation: the part past the old end goes first, so that a
        // full disk still fails before an old byte changes.
        const auto oldLength = static_cast<std::size_t>(old.st_size);
        try {
            WriteAllAt(fd, bytes.subspan(oldLength), old.st_size);
        } catch (const SystemError&) {
            const int ignored = ::ftruncate(fd, old.st_size);
            (void)ignored;  // the write's error is the one to report
            throw;
        }
        bytes = bytes.first(oldLength);
    }
    WriteAllAt(fd, bytes, 0);
    Check(::ftruncate(fd, length));
    if (capability) {
        const int ignored =
            ::fsetxattr(fd, kCapabilityAttribute, capability->data(), capability->size(), 0);
        (void)ignored;  // the bytes are saved; a lost capability is in the table
    }
    Sync(fd);
}

// Removes the temporary file's name. A sticky folder lets only a file's owner
// remove it, and the new file may already belong to the target's owner: it is
// then taken back first (through `fd` while it is open, else by its name).
void RemoveName(int fd, const std::string& name)
{
    if (::unlink(name.c_str()) != 0 && errno == EPERM &&
        (fd >= 0 ? ::fchown(fd, ::geteuid(), ::getegid())
                 : ::lchown(name.c_str(), ::geteuid(), ::getegid())) == 0)
        ::unlink(name.c_str());
}

// Names the finished (flushed) temporary file `target`. `replace` allows an
// existing target to be replaced. The file is closed before the rename, so
// that an error of the close still leaves the old file as it was; on failure
// the temporary file is left unnamed again, or removed.
void Publish(Descriptor& file, std::string& name, const std::string& target, bool replace)
{
    if (name.empty()) {
        if (!replace && TryLink(file.get(), target)) {
            file.CloseSynced();  // it had to stay open to be linked
            return;
        }
        // Someone else created the target meanwhile, or it is to be replaced:
        // rename cannot take an unnamed file, so it is named first.
        for (int attempt = 0; name.empty(); ++attempt) {
            if (attempt == 100)
                Fail(EEXIST);
            const std::string candidate = TemporaryName(target);
            if (TryLink(file.get(), candidate))
                name = candidate;
        }
    }
    file.Close();  // a failure here leaves the name to the caller's clean-up
    if (::rename(name.c_str(), target.c_str()) != 0) {
        const int error = errno;
        RemoveName(-1, name);
        name.clear();
        Fail(error);
    }
    name.clear();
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
    int get() const { return file_.get(); }
    void Write(std::span<const std::uint8_t> bytes) { WriteAll(file_.get(), bytes); }
    void Sync() { platform::Sync(file_.get()); }
    // Names it `target` and closes it.
    void Publish(const std::string& target, bool replace)
    {
        platform::Publish(file_, name_, target, replace);
    }

private:
    std::string name_;
    Descriptor file_;
};

bool IsOneOf(int number, std::initializer_list<int> numbers)
{
    return std::find(numbers.begin(), numbers.end(), number) != numbers.end();
}

// A target that does not exist yet. The new file takes the mode a plain
// create gives (0666 less the umask, or the folder's default ACL) from the
// start: there is no old content to protect. False when another program
// created the file meanwhile in a folder that takes no renames.
bool CreateNew(const std::string& target, std::span<const std::uint8_t> bytes)
{
    const std::string folder = FolderOf(target);
    if (!CanRenameIn(folder)) {
        // Written straight: a temporary file could not be removed again.
        const int fd =
            ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST)
            return false;
        if (fd < 0)
            FailCreating(errno, folder);
        Descriptor file(fd);
        try {
            WriteAll(file.get(), bytes);
            Sync(file.get());
        } catch (const SystemError& e) {
            // The folder keeps the name: the file is emptied, and the message
            // says it is there.
            const int ignored = ::ftruncate(file.get(), 0);
            (void)ignored;
            if (::unlink(target.c_str()) != 0 && NamesFile(target, file.get()))
                throw SaveConditionError(e.number(), SaveCondition::EmptyFileLeft);
            throw;
        }
        file.CloseSynced();
        return true;
    }
    RemoveLeftovers(target);
    TemporaryFile file(target, 0666);
    file.Write(bytes);
    file.Sync();
    file.Publish(target, false);
    SyncFolder(folder);
    return true;
}

// The rename way for an existing regular file. False, with nothing changed,
// when it cannot keep the target's identity or the folder refuses it: the
// caller then writes in place.
bool TryReplaceByRename(const std::string& target, int targetFd, const struct stat& old,
                        std::span<const std::uint8_t> bytes)
{
    const std::string folder = FolderOf(target);
    if (old.st_nlink != 1 || IsMountPoint(targetFd) || !CanRenameIn(folder))
        return false;  // a rename would split the links, or cannot be made
    RemoveLeftovers(target);
    std::optional<TemporaryFile> file;
    try {
        file.emplace(target, 0600);
    } catch (const SystemError& e) {
        // No new file here (a refusing folder, or no inode left): the old one
        // can still be written in place.
        if (IsOneOf(e.number(), {EACCES, EPERM, EROFS, ENOSPC, EDQUOT}))
            return false;
        throw;
    }
    if (!CarryIdentity(file->get(), targetFd, old))
        return false;
    file->Write(bytes);
    // The first write cleared any file capability (security.capability) the
    // new file was given: it is given again, or the file is written in place.
    if (!CopyAttributes(targetFd, file->get()))
        return false;
    file->Sync();
    try {
        file->Publish(target, true);
    } catch (const SystemError& e) {
        // A sticky folder refuses to replace another user's file (EPERM) even
        // when the file itself is writable; a mount point refuses any rename
        // (EBUSY, or EXDEV from another file system).
        if (IsOneOf(e.number(), {EPERM, EBUSY, EXDEV}))
            return false;
        throw;
    }
    SyncFolder(folder);
    return true;
}

// One attempt from the name. False when the name stopped leading to the file
// opened (another save renamed its own over it): nothing written then is
// kept, and the caller starts again.
bool SaveOnce(const std::string& fileName, std::span<const std::uint8_t> bytes)
{
    Descriptor file = OpenExisting(fileName);
    if (!file.valid()) {
        CheckSizeLimit(bytes.size());
        return CreateNew(ResolveLinks(fileName), bytes);  // a dangling link: the file it names
    }
    const struct stat old = StatOf(file.get());
    if (!S_ISREG(old.st_mode)) {
        WriteAll(file.get(), bytes);  // a device, a FIFO: a stream, not a file to replace
        file.Close();
        return true;
    }
    CheckSizeLimit(bytes.size());
    // Resolved only for a regular file: /dev/stdout leads to "pipe:[N]".
    const std::string target = ResolveLinks(fileName);
    if (!NamesFile(target, file.get()))
        return false;
    if (TryReplaceByRename(target, file.get(), old, bytes))
        return true;
    // One writer in place at a time: two that overlap would leave the
    // shorter one's bytes, then the longer one's length in zeros.
    while (::flock(file.get(), LOCK_EX) != 0 && errno == EINTR) {
    }
    if (!NamesFile(target, file.get()))
        return false;
    WriteInPlace(file.get(), StatOf(file.get()), bytes);  // its length as the lock found it
    const bool kept = NamesFile(target, file.get());
    file.CloseSynced();
    return kept;
}

}  // namespace

void WriteFileReplacing(const std::string& fileName, std::span<const std::uint8_t> bytes)
{
    if (fileName.empty())
        Fail(ENOENT);
    if (const std::optional<int> fd = DescriptorNamed(fileName)) {
        WriteAll(*fd, bytes);  // as "-" is written: at its offset, or appended
        return;
    }
    // Another program replacing the file again and again is a conflict, not
    // a reason to wait for ever.
    for (int attempt = 0; attempt < 8; ++attempt)
        if (SaveOnce(fileName, bytes))
            return;
    Fail(EBUSY);
}

}  // namespace tamvero::platform
