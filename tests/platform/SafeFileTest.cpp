// Saving must never damage the file it replaces, nor what it is: its owner,
// group, mode, ACL and links. Each fault is provoked for real: missing and
// refused folders, other users (children that drop root, since CI runs as
// root), sticky folders, FIFOs, a file-size limit and a small tmpfs for a full
// disk. What a kill in the middle leaves is in SafeFileKillTest.cpp.
#include "SaveFixture.h"

#include <array>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <linux/capability.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/xattr.h>

using namespace tamvero;
using namespace savetest;

namespace {

// Users and groups that exist nowhere else, for the tests that act as others.
constexpr uid_t kOwner = 61001;
constexpr gid_t kSharedGroup = 61002;
constexpr uid_t kColleague = 61003;  // a member of kSharedGroup
constexpr uid_t kStranger = 61004;
constexpr uid_t kFolderOwner = 61005;

using SafeFileTest = SaveTest;

TEST_F(SafeFileTest, ReplacesTheWholeFileAndKeepsItsMode)
{
    const fs::path target = folder_ / "picture.bin";
    WriteOld(target);
    ::chmod(target.c_str(), 0640);
    EXPECT_EQ(SaveMessage(target), "");
    EXPECT_EQ(ReadText(target), kNewText);
    EXPECT_EQ(StatOf(target).st_mode & 07777, 0640u);
    EXPECT_EQ(Entries(), std::vector<std::string>{"picture.bin"});
}

// Each umask gives a different mode, so a save that ignored the umask, or
// applied it to 0644 instead of 0666, shows.
TEST_F(SafeFileTest, NewFileTakesTheUmasksMode)
{
    for (const auto& [umask, mode] :
         {std::pair<mode_t, mode_t>{002, 0664}, {022, 0644}, {027, 0640}}) {
        SCOPED_TRACE("umask " + std::to_string(umask));
        const fs::path target = folder_ / "new.bin";
        fs::remove(target);
        // clang 14 cannot capture a structured binding by reference.
        EXPECT_EQ(InChild([&, mask = umask] {
                      ::umask(mask);
                      return SaveMessage(target);
                  }),
                  "");
        EXPECT_EQ(ReadText(target), kNewText);
        EXPECT_EQ(StatOf(target).st_mode & 07777, mode);
        EXPECT_EQ(Entries(), std::vector<std::string>{"new.bin"});
    }
}

TEST_F(SafeFileTest, SymbolicLinkStaysALinkAndItsFileIsReplaced)
{
    fs::create_directories(folder_ / "real");
    WriteOld(folder_ / "real" / "logo");
    fs::create_symlink("real/logo", folder_ / "link");
    EXPECT_EQ(SaveMessage(folder_ / "link"), "");
    EXPECT_TRUE(fs::is_symlink(folder_ / "link"));
    EXPECT_EQ(ReadText(folder_ / "real" / "logo"), kNewText);
    EXPECT_EQ(Entries(folder_ / "real"), std::vector<std::string>{"logo"});
}

TEST_F(SafeFileTest, NamesThatCannotBeCreatedFailCleanly)
{
    WriteOld(folder_ / "plain");
    EXPECT_EQ(SaveMessage(folder_ / "missing" / "x"), "Invalid filename");
    EXPECT_EQ(SaveMessage(folder_ / "plain" / "x"), "Invalid filename");  // ENOTDIR
    EXPECT_EQ(SaveMessage(""), "Invalid filename");
    EXPECT_EQ(SaveMessage(folder_ / std::string(300, 'n')), "Invalid filename");
    fs::create_symlink("loop", folder_ / "loop");
    EXPECT_EQ(SaveMessage(folder_ / "loop"), "Too many levels of symbolic links");
    fs::create_directories(folder_ / "folder" / "inside");
    EXPECT_EQ(SaveMessage(folder_ / "folder"), "The file is a folder");
    EXPECT_TRUE(fs::is_directory(folder_ / "folder" / "inside"));
    EXPECT_EQ(ReadText(folder_ / "plain"), kOld);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"folder", "loop", "plain"}));
}

TEST_F(SafeFileTest, RefusedFolderOrTargetIsAccessDenied)
{
    const fs::path target = folder_ / "readonly";
    WriteOld(target);
    ::chmod(target.c_str(), 0444);
    ::chmod(folder_.c_str(), 0555);
    EXPECT_EQ(InChild([&] {
                  DropRoot();
                  return SaveMessage(folder_ / "new");
              }),
              "File access denied");
    ::chmod(folder_.c_str(), 0777);
    // The folder would allow the rename, but the user may not write this file.
    EXPECT_EQ(InChild([&] {
                  DropRoot();
                  return SaveMessage(target);
              }),
              "File access denied");
    EXPECT_EQ(ReadText(target), kOld);
    EXPECT_EQ(Entries(), std::vector<std::string>{"readonly"});
}

// The ways a save must go in place, and what each must keep.
TEST_F(SafeFileTest, FolderRefusingNewFilesFallsBackToTheWritableTarget)
{
    const fs::path target = folder_ / "menu";
    WriteOld(target);
    ::chmod(target.c_str(), 0666);
    ::chmod(folder_.c_str(), 0555);
    EXPECT_EQ(InChild([&] {
                  DropRoot();
                  return SaveMessage(target);
              }),
              "");
    EXPECT_EQ(ReadText(target), kNewText);
    EXPECT_EQ(Entries(), std::vector<std::string>{"menu"});
}

TEST_F(SafeFileTest, HardLinkStaysOneFile)
{
    const fs::path target = folder_ / "screen";
    WriteOld(target);
    fs::create_hard_link(target, folder_ / "other-name");
    const ino_t inode = StatOf(target).st_ino;
    EXPECT_EQ(SaveMessage(target), "");
    EXPECT_EQ(ReadText(folder_ / "other-name"), kNewText);
    EXPECT_EQ(StatOf(target).st_ino, inode);
    EXPECT_EQ(StatOf(target).st_nlink, 2u);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"other-name", "screen"}));
}

TEST_F(SafeFileTest, InPlaceShorterSaveLeavesNoOldTail)
{
    const fs::path target = folder_ / "screen";
    WriteText(target, std::string(5000, 'o'));
    fs::create_hard_link(target, folder_ / "link");  // so it goes in place
    EXPECT_EQ(SaveMessage(target), "");
    EXPECT_EQ(ReadText(target), kNewText);
    EXPECT_EQ(fs::file_size(target), kNew.size());
}

// Another user's file that the saver's group may write: saved by root (who can
// give the new file any owner) and by a member of the group (who cannot, so it
// goes in place). Both keep the owner, the group, the mode and the file.
struct OwnerCase {
    const char* who;
    uid_t uid;
    bool sameInode;  // written in place
};

std::ostream& operator<<(std::ostream& out, const OwnerCase& c) { return out << c.who; }

class OwnerTest : public SaveTest, public ::testing::WithParamInterface<OwnerCase> {};

TEST_P(OwnerTest, OwnerGroupAndModeAreKept)
{
    SKIP_UNLESS_ROOT();
    const fs::path target = folder_ / "shared.scr";
    WriteOld(target);
    ASSERT_EQ(::chown(target.c_str(), kOwner, kSharedGroup), 0);
    ::chmod(target.c_str(), 0664);
    ::chmod(folder_.c_str(), 0777);  // the folder itself would take a new file
    const ino_t inode = StatOf(target).st_ino;

    EXPECT_EQ(SaveAs(GetParam().uid, GetParam().uid, {kSharedGroup}, target), "");
    const struct stat after = StatOf(target);
    EXPECT_EQ(ReadText(target), kNewText);
    EXPECT_EQ(after.st_uid, kOwner);
    EXPECT_EQ(after.st_gid, kSharedGroup);
    EXPECT_EQ(after.st_mode & 07777, 0664u);
    EXPECT_EQ(after.st_ino == inode, GetParam().sameInode);
    EXPECT_EQ(Entries(), std::vector<std::string>{"shared.scr"});
    // The owner may still write it, and the group's other members too.
    EXPECT_EQ(SaveAs(kOwner, kOwner, {}, target), "");
    EXPECT_EQ(SaveAs(kStranger, kStranger, {kSharedGroup}, target), "");
}

INSTANTIATE_TEST_SUITE_P(Savers, OwnerTest,
                         ::testing::Values(OwnerCase{"root", 0, false},
                                           OwnerCase{"group member", kColleague, true}));

// A POSIX ACL as the kernel stores it in system.posix_acl_access (the layout
// of linux/posix_acl_xattr.h), written here without a library.
std::string AclValue(const std::vector<std::array<std::uint32_t, 3>>& entries)
{
    std::string value;
    const auto put = [&value](std::uint32_t n, int bytes) {
        for (int i = 0; i < bytes; ++i)
            value += static_cast<char>((n >> (8 * i)) & 0xFF);
    };
    put(2, 4);  // version
    for (const auto& [tag, perm, id] : entries) {
        put(tag, 2);
        put(perm, 2);
        put(id, 4);
    }
    return value;
}

constexpr std::uint32_t kUserObj = 1, kUser = 2, kGroupObj = 4, kMask = 0x10, kOther = 0x20;
constexpr std::uint32_t kNoId = 0xFFFFFFFF;

std::string AclOf(const fs::path& path, const char* name = "system.posix_acl_access")
{
    char buffer[256];
    const ssize_t size = ::getxattr(path.c_str(), name, buffer, sizeof buffer);
    return size < 0 ? std::string() : std::string(buffer, static_cast<std::size_t>(size));
}

bool SetAcl(const fs::path& path, const std::string& acl,
            const char* name = "system.posix_acl_access")
{
    return ::setxattr(path.c_str(), name, acl.data(), acl.size(), 0) == 0;
}

// user::rw- user:kStranger:rw- group::r-- mask::rw- other::---
const std::string kStrangerMayWrite = AclValue({{kUserObj, 6, kNoId},
                                                {kUser, 6, kStranger},
                                                {kGroupObj, 4, kNoId},
                                                {kMask, 6, kNoId},
                                                {kOther, 0, kNoId}});

TEST_F(SafeFileTest, AclIsKeptAndTheGroupGainsNothing)
{
    SKIP_UNLESS_ROOT();
    const fs::path target = folder_ / "logo";
    WriteOld(target);
    ::chmod(target.c_str(), 0600);
    if (!SetAcl(target, kStrangerMayWrite))
        GTEST_SKIP() << "the test folder's file system takes no POSIX ACL (" << folder_ << ")";
    const mode_t mode = StatOf(target).st_mode & 07777;  // 0660: the group bits show the mask

    EXPECT_EQ(SaveMessage(target), "");
    EXPECT_EQ(ReadText(target), kNewText);
    EXPECT_EQ(AclOf(target), kStrangerMayWrite);
    EXPECT_EQ(StatOf(target).st_mode & 07777, mode);
    EXPECT_EQ(Entries(), std::vector<std::string>{"logo"});
    // The named user may still write it; the owning group may still not.
    EXPECT_EQ(SaveAs(kStranger, kStranger, {}, target), "");
    EXPECT_EQ(SaveAs(kColleague, kColleague, {0}, target), "File access denied");
}

// A file capability (setcap's security.capability) is cleared by the kernel
// at the first write of a file: the save gives it back, by rename and in
// place (a file with a second link). Set as root, who alone may.
TEST_F(SafeFileTest, FileCapabilityIsKept)
{
    SKIP_UNLESS_ROOT();
    vfs_cap_data capability{};
    capability.magic_etc = VFS_CAP_REVISION_2 | VFS_CAP_FLAGS_EFFECTIVE;
    capability.data[0].permitted = 1u << CAP_NET_BIND_SERVICE;
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "in place" : "by rename");
        const fs::path target = folder_ / "tool";
        fs::remove(folder_ / "link");
        WriteOld(target);
        ::chmod(target.c_str(), 0755);
        if (linked)
            fs::create_hard_link(target, folder_ / "link");
        ASSERT_EQ(
            ::setxattr(target.c_str(), "security.capability", &capability, sizeof capability, 0), 0)
            << std::strerror(errno);
        std::array<char, 64> before{};
        const ssize_t length =
            ::getxattr(target.c_str(), "security.capability", before.data(), before.size());
        ASSERT_GT(length, 0);
        EXPECT_EQ(SaveMessage(target), "");
        EXPECT_EQ(ReadText(target), kNewText);
        std::array<char, 64> after{};
        EXPECT_EQ(::getxattr(target.c_str(), "security.capability", after.data(), after.size()),
                  length)
            << std::strerror(errno);
        EXPECT_EQ(after, before);
    }
}

TEST_F(SafeFileTest, FoldersDefaultAclDoesNotReachAFileWithoutOne)
{
    SKIP_UNLESS_ROOT();
    const fs::path target = folder_ / "logo";
    WriteOld(target);
    ::chmod(target.c_str(), 0600);
    if (!SetAcl(folder_, kStrangerMayWrite, "system.posix_acl_default"))
        GTEST_SKIP() << "the test folder's file system takes no POSIX ACL (" << folder_ << ")";
    const ino_t inode = StatOf(target).st_ino;
    EXPECT_EQ(SaveMessage(target), "");
    EXPECT_NE(StatOf(target).st_ino, inode) << "saved in place, not by rename";
    EXPECT_EQ(AclOf(target), "");
    EXPECT_EQ(StatOf(target).st_mode & 07777, 0600u);
    EXPECT_EQ(SaveAs(kStranger, kStranger, {}, target), "File access denied");
}

// Takes CAP_FOWNER from this process (root then no longer passes the sticky
// folder's rule, while it may still give a file any owner).
bool DropFowner()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    data[0].effective &= ~(1u << CAP_FOWNER);
    return ::syscall(SYS_capset, &header, data) == 0;
}

// In a /tmp-like folder only a file's owner may replace it, even when others
// may write it. Another user: the new file could not carry the owner, so it
// goes in place at once. Root without CAP_FOWNER: the owner could be given,
// the rename is refused (EPERM) and the save falls back to in place.
struct StickyCase {
    const char* who;
    std::function<void()> become;
};

std::ostream& operator<<(std::ostream& out, const StickyCase& c) { return out << c.who; }

class StickyFolderTest : public SaveTest, public ::testing::WithParamInterface<StickyCase> {};

TEST_P(StickyFolderTest, WritableFileIsWrittenInPlace)
{
    SKIP_UNLESS_ROOT();
    // Like /tmp: sticky, writable by all, owned by someone else (its owner
    // may replace anything in it).
    ASSERT_EQ(::chown(folder_.c_str(), kFolderOwner, kFolderOwner), 0);
    ::chmod(folder_.c_str(), 01777);
    const fs::path target = folder_ / "menu";
    WriteOld(target);
    ASSERT_EQ(::chown(target.c_str(), kOwner, kOwner), 0);
    ::chmod(target.c_str(), 0666);
    const ino_t inode = StatOf(target).st_ino;
    EXPECT_EQ(InChild([&] {
                  GetParam().become();
                  return SaveMessage(target);
              }),
              "");
    EXPECT_EQ(ReadText(target), kNewText);
    EXPECT_EQ(StatOf(target).st_ino, inode);
    EXPECT_EQ(StatOf(target).st_uid, kOwner);
    EXPECT_EQ(Entries(), std::vector<std::string>{"menu"});
}

INSTANTIATE_TEST_SUITE_P(Savers, StickyFolderTest,
                         ::testing::Values(StickyCase{"another user",
                                                      [] { BecomeUser(kStranger, kStranger); }},
                                           StickyCase{"root without CAP_FOWNER", [] {
                                                          if (!DropFowner())
                                                              ::_exit(4);
                                                      }}));

TEST_F(SafeFileTest, DeviceTargetIsWrittenAsAStream)
{
    EXPECT_EQ(SaveMessage("/dev/full"), "Disk full");
    EXPECT_EQ(SaveMessage("/dev/null"), "");
}

// Nothing reads a FIFO or listens on a socket: an error at once, never a wait.
// In a child with a time limit, so that a regression fails instead of hanging.
TEST_F(SafeFileTest, FifoOrSocketWithoutReaderIsAnErrorNotAWait)
{
    const fs::path fifo = folder_ / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    EXPECT_EQ(InChild([&] { return SaveMessage(fifo); }, 5), "No program is reading from the file");

    const fs::path socketPath = folder_ / "socket";
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socketPath.string().copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(InChild([&] { return SaveMessage(socketPath); }, 5),
              "No program is reading from the file");
    ::close(listener);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"fifo", "socket"}));
}

TEST_F(SafeFileTest, FifoWithReaderGetsTheBytes)
{
    const fs::path fifo = folder_ / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(InChild([&] { return SaveMessage(fifo); }, 5), "");
    std::string got(kNew.size() + 1, '\0');
    EXPECT_EQ(::read(reader, got.data(), got.size()), static_cast<ssize_t>(kNew.size()));
    got.resize(kNew.size());
    EXPECT_EQ(got, kNewText);
    ::close(reader);
}

// A full disk, each way, with a save longer than the old file: by rename (a
// plain file), in place for a file with a second link, and in place for a
// folder that refuses new files (saved by a user who may write the file but
// not the folder). The old file must come out whole.
enum class Way { Rename, HardLink, RefusingFolder };

struct FullCase {
    const char* name;
    Way way;
};

std::ostream& operator<<(std::ostream& out, const FullCase& c) { return out << c.name; }

class FullDiskTest : public SaveTest, public ::testing::WithParamInterface<FullCase> {
protected:
    // Saves `bytes` over an old file in `disk` in a child, after `fill` has
    // run here and `limit` there; `extra` is what else the folder then holds.
    void CheckOldFileSurvives(const fs::path& disk, const std::vector<std::uint8_t>& bytes,
                              const std::function<void()>& fill, const std::function<void()>& limit,
                              const std::string& message, std::vector<std::string> extra = {},
                              const std::string& oldText = kOld)
    {
        const fs::path target = disk / "screen";
        WriteText(target, oldText);
        extra.push_back("screen");
        if (GetParam().way == Way::HardLink) {
            fs::create_hard_link(target, disk / "link");
            extra.push_back("link");
        }
        fill();
        const bool refusing = GetParam().way == Way::RefusingFolder;
        if (refusing) {
            ::chmod(target.c_str(), 0666);
            ::chmod(disk.c_str(), 0555);
        }
        EXPECT_EQ(InChild([&] {
                      limit();
                      if (refusing)
                          DropRoot();
                      return SaveMessage(target, bytes);
                  }),
                  message);
        ::chmod(disk.c_str(), 0755);
        EXPECT_EQ(ReadText(target), oldText);
        std::sort(extra.begin(), extra.end());
        EXPECT_EQ(Entries(disk), extra);
    }
};

// The stand-in that works anywhere: a file-size limit, under which a file
// stops growing (SIGXFSZ, or EFBIG where the signal is ignored).
std::function<void()> LimitFileSize(rlim_t bytes, bool ignoreSignal)
{
    return [=] {
        if (ignoreSignal)
            std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, bytes};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    };
}

TEST_P(FullDiskTest, FileSizeLimitLeavesTheOldFileWhole)
{
    CheckOldFileSurvives(
        folder_, kNew, [] {}, LimitFileSize(100, true), "File too large");
}

// The limit is checked before the first byte changes: also when the new file
// is shorter than the old one (nothing to reserve), and with the signal's
// default action, which would end the program halfway.
TEST_P(FullDiskTest, FileSizeLimitIsCheckedBeforeAShorterFileIsWritten)
{
    CheckOldFileSurvives(
        folder_, std::vector<std::uint8_t>(901, 0x5A), [] {}, LimitFileSize(500, false),
        "File too large", {}, std::string(1500, 'o'));
}

// A real full file system: a 64 KB tmpfs, mounted in a mount namespace of this
// test process's own, filled up before the save.
TEST_P(FullDiskTest, FullTmpfsLeavesTheOldFileWhole)
{
    const fs::path disk = folder_ / "disk";
    fs::create_directories(disk);
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tamvero-test", disk.c_str(), "tmpfs", 0, "size=64k,mode=0755") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror(errno) << ")";
    const auto fill = [&] {
        std::ofstream filler(disk / "~filler", std::ios::binary);
        const std::string block(4096, 'f');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())))
            filler.flush();
    };
    // Longer than the old file's one page, so it needs a page there is not.
    CheckOldFileSurvives(disk, std::vector<std::uint8_t>(10000, 0x5A), fill, [] {}, "Disk full",
                         {"~filler"});
    ::umount(disk.c_str());
}

INSTANTIATE_TEST_SUITE_P(Ways, FullDiskTest,
                         ::testing::Values(FullCase{"by rename", Way::Rename},
                                           FullCase{"in place, hard link", Way::HardLink},
                                           FullCase{"in place, refusing folder",
                                                    Way::RefusingFolder}));

}  // namespace

namespace {

// Mounts a small tmpfs on `disk` in a mount namespace of this test process's
// own; false, with the reason in `why`, where that is not allowed.
bool MountScratchDisk(const fs::path& disk, std::string& why)
{
    fs::create_directories(disk);
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tamvero-test", disk.c_str(), "tmpfs", 0, "size=1m,mode=0755") != 0) {
        why = std::strerror(errno);
        return false;
    }
    return true;
}

// A file bind-mounted over another name, as a container is given one: rename
// cannot replace a mount point, so the file is written in place.
TEST_F(SafeFileTest, BindMountedFileIsWrittenInPlace)
{
    const fs::path source = folder_ / "host.scr";
    const fs::path target = folder_ / "inside.scr";
    WriteOld(source);
    WriteText(target, "");
    const std::string result = InChild([&]() -> std::string {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0)
            return "no bind mount";
        return SaveMessage(target);
    });
    if (result == "no bind mount")
        GTEST_SKIP() << "cannot bind-mount a file here";
    EXPECT_EQ(result, "");
    EXPECT_EQ(ReadText(source), kNewText);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"host.scr", "inside.scr"}));
}

// An append-only folder (chattr +a) takes new names but lets none go: a
// save there writes in place and leaves no temporary file it cannot remove.
TEST_F(SafeFileTest, AppendOnlyFolderIsWrittenInPlaceAndGainsNoFile)
{
    const fs::path disk = folder_ / "disk";
    std::string why;
    if (!MountScratchDisk(disk, why))
        GTEST_SKIP() << "cannot mount a small tmpfs here (" << why << ")";
    const fs::path target = disk / "screen";
    WriteOld(target);
    const auto setFlags = [&](int flags) {
        const int fd = ::open(disk.c_str(), O_RDONLY | O_DIRECTORY);
        const bool done = fd >= 0 && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return done;
    };
    if (!setFlags(FS_APPEND_FL)) {
        ::umount(disk.c_str());
        GTEST_SKIP() << "the scratch disk takes no append-only flag";
    }
    for (int save = 0; save < 2; ++save)
        EXPECT_EQ(SaveMessage(target), "");
    EXPECT_EQ(SaveMessage(disk / "new"), "");  // a new file can still be made
    EXPECT_EQ(ReadText(target), kNewText);
    EXPECT_EQ(ReadText(disk / "new"), kNewText);
    EXPECT_EQ(Entries(disk), (std::vector<std::string>{"new", "screen"}));
    setFlags(0);
    ::umount(disk.c_str());
}

// A kill between naming the new file and the rename leaves it behind; the
// next save of the same file removes those that no running save holds, and
// nothing else.
TEST_F(SafeFileTest, NextSaveRemovesLeftoversNoSaveHolds)
{
    const fs::path target = folder_ / "picture.bin";
    WriteOld(target);
    const std::vector<std::string> kept = {
        ".other.bin.tamvero-0123abcd.tmp",    // another file's
        ".picture.bin.tamvero-0123abcz.tmp",  // not of this program's naming
        ".picture.bin.tamvero-89abcdef.tmp",  // held by a running save
        "picture.bin",
    };
    for (const std::string& name : kept)
        if (name != "picture.bin")
            WriteText(folder_ / name, "x");
    WriteText(folder_ / ".picture.bin.tamvero-0123abcd.tmp", "left by a kill");
    const int held = ::open((folder_ / ".picture.bin.tamvero-89abcdef.tmp").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    EXPECT_EQ(SaveMessage(target), "");
    ::close(held);
    EXPECT_EQ(ReadText(target), kNewText);
    EXPECT_EQ(Entries(), kept);
}

}  // namespace
