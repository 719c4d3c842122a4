// Saving on file systems that lack what ext4 and tmpfs have: ext3 reserves
// no space (no fallocate), bindfs and other FUSE file systems neither, and FAT
// through FUSE keeps no modes (fchmod fails with ENOSYS). Each is made for the
// test, in a mount namespace of the test process's own, on a tmpfs of its
// own, so nothing reaches the machine's disk; a machine that cannot mount
// them skips the test and says why.
#include "SaveFixture.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>

using namespace tamvero;
using namespace savetest;

namespace {

// Runs a program with its output discarded; true when it exits with 0.
bool RunQuietly(const std::vector<std::string>& command)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        std::vector<char*> argv;
        for (const std::string& arg : command)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::alarm(30);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

enum class Kind { Ext3, Bindfs, FuseFat };

struct FileSystemCase {
    const char* name;
    Kind kind;
    const char* fullDisk;  // what the file system's error for a full disk reads as
};

std::ostream& operator<<(std::ostream& out, const FileSystemCase& c) { return out << c.name; }

class SaveOnFileSystemTest : public SaveTest, public ::testing::WithParamInterface<FileSystemCase> {
protected:
    // Mounts the case's file system on disk_ (its image `megabytes` long),
    // or says why it cannot.
    std::string Mount(int megabytes = 8)
    {
        const fs::path scratch = folder_ / "scratch";
        fs::create_directories(scratch);
        disk_ = folder_ / "disk";
        fs::create_directories(disk_);
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tamvero-test", scratch.c_str(), "tmpfs", 0, "size=32m,mode=0755") != 0)
            return std::string("no mount namespace with a tmpfs: ") + std::strerror(errno);
        scratch_ = scratch;
        const std::string image = (scratch / "image").string();
        const std::string size = std::to_string(megabytes) + "M";
        switch (GetParam().kind) {
        case Kind::Ext3:
            if (!RunQuietly({"truncate", "-s", size, image}) ||
                !RunQuietly({"mkfs.ext3", "-q", "-F", image}))
                return "mkfs.ext3 failed (e2fsprogs)";
            if (!RunQuietly({"mount", "-o", "loop", image, disk_.string()}))
                return "cannot mount a loop device here";
            break;
        case Kind::Bindfs:
            fs::create_directories(scratch / "source");
            // The attributes uncached: each name of a file with two is its own
            // FUSE node, whose cached length would not see a write through the other.
            if (!RunQuietly({"bindfs", "-o", "attr_timeout=0", (scratch / "source").string(),
                             disk_.string()}))
                return "cannot mount bindfs (FUSE) here";
            break;
        case Kind::FuseFat:
            if (!RunQuietly({"truncate", "-s", size, image}) || !RunQuietly({"mkfs.fat", image}))
                return "mkfs.fat failed (dosfstools)";
            if (!RunQuietly({"fusefat", "-o", "rw+", image, disk_.string()}))
                return "cannot mount fusefat (FUSE) here";
            break;
        }
        mounted_ = true;
        return "";
    }
    void TearDown() override
    {
        if (mounted_)
            RunQuietly({"umount", disk_.string()});
        if (!scratch_.empty())
            ::umount2(scratch_.c_str(), MNT_DETACH);  // a FUSE daemon may still be leaving
        SaveTest::TearDown();
    }
    bool HasHardLinks() const { return GetParam().kind != Kind::FuseFat; }

    fs::path disk_;
    fs::path scratch_;
    bool mounted_ = false;
};

#define MOUNT_OR_SKIP(...)                                                                         \
    if (const std::string why = Mount(__VA_ARGS__); !why.empty())                                  \
    GTEST_SKIP() << why

// Each way of a save: a new file, a plain file replaced (by rename where
// the file system lets the new file have the old one's identity), a shorter
// file, and a file with a second name, written in place.
TEST_P(SaveOnFileSystemTest, EveryWayOfASaveSucceeds)
{
    MOUNT_OR_SKIP();
    const fs::path target = disk_ / "screen";
    EXPECT_EQ(SaveMessage(target), "") << "new file";
    EXPECT_EQ(ReadText(target), kNewText);
    WriteOld(target);
    EXPECT_EQ(SaveMessage(target), "") << "replacing";
    EXPECT_EQ(ReadText(target), kNewText);
    EXPECT_EQ(SaveMessage(target, std::vector<std::uint8_t>(7, 0x41)), "") << "shorter";
    EXPECT_EQ(ReadText(target), "AAAAAAA");
    std::vector<std::string> expected = {"screen"};
    if (HasHardLinks()) {
        WriteOld(target);
        fs::create_hard_link(target, disk_ / "link");
        expected.insert(expected.begin(), "link");
        for (const std::size_t length : {std::size_t{3}, kNew.size()}) {
            SCOPED_TRACE("hard link, " + std::to_string(length) + " bytes");
            const std::vector<std::uint8_t> bytes(
                kNew.begin(), kNew.begin() + static_cast<std::ptrdiff_t>(length));
            EXPECT_EQ(SaveMessage(target, bytes), "");
            EXPECT_EQ(ReadText(target), kNewText.substr(0, length));
            EXPECT_EQ(ReadText(disk_ / "link"), kNewText.substr(0, length));
        }
    }
    std::vector<std::string> entries;
    for (const std::string& name : Entries(disk_))
        if (name != "lost+found")
            entries.push_back(name);
    EXPECT_EQ(entries, expected);
}

// Without a reservation, a full disk must still fail before an old byte
// changes: written in place where there is a second link, else by rename;
// either way nothing is left beside the file.
TEST_P(SaveOnFileSystemTest, FullDiskLeavesTheOldFileWhole)
{
    MOUNT_OR_SKIP();
    // Whole pages of old bytes, whose blocks need no allocation to be overwritten.
    const fs::path target = disk_ / "screen";
    const std::string old(8192, 'o');
    WriteText(target, old);
    std::vector<std::string> expected = {"screen", "~filler"};
    if (HasHardLinks()) {
        fs::create_hard_link(target, disk_ / "link");
        expected.insert(expected.begin(), "link");
    }
    {
        std::ofstream filler(disk_ / "~filler", std::ios::binary);
        const std::string block(4096, 'f');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())))
            filler.flush();
    }
    // Far longer than the blocks the old file has.
    EXPECT_EQ(SaveMessage(target, std::vector<std::uint8_t>(1 << 20, 0x5A)), GetParam().fullDisk);
    EXPECT_EQ(ReadText(target), old);
    std::vector<std::string> entries;
    for (const std::string& name : Entries(disk_))
        if (name != "lost+found")
            entries.push_back(name);
    EXPECT_EQ(entries, expected);
}

INSTANTIATE_TEST_SUITE_P(FileSystems, SaveOnFileSystemTest,
                         ::testing::Values(FileSystemCase{"ext3", Kind::Ext3, "Disk full"},
                                           FileSystemCase{"bindfs", Kind::Bindfs, "Disk full"},
                                           // fusefat's write says EPERM when no cluster is free
                                           FileSystemCase{"FAT through FUSE", Kind::FuseFat,
                                                          "File access denied"}));

}  // namespace
