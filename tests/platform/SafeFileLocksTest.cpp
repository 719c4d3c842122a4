// The locks of a save: writers in place of one file take turns (an flock on
// the file), and a temporary file a killed save left is removed by the next
// save of its owner, whether the owner may read it or not.
#include "SaveFixture.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/syscall.h>

using namespace tamvero;
using namespace savetest;

namespace {

// A save in a child that runs while the test goes on; Result() waits for it.
// The child closes `notInherited` first: a lock belongs to every copy of its
// descriptor, and the child must not hold the test's.
class BackgroundSave {
public:
    BackgroundSave(const fs::path& target, const std::vector<std::uint8_t>& bytes, int notInherited)
    {
        if (::pipe(fds_) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds_[0]);
            ::close(notInherited);
            ::alarm(20);
            const std::string message = SaveMessage(target, bytes);
            const ssize_t ignored = ::write(fds_[1], message.data(), message.size());
            (void)ignored;
            ::_exit(0);
        }
        ::close(fds_[1]);
    }
    BackgroundSave(const BackgroundSave&) = delete;
    BackgroundSave& operator=(const BackgroundSave&) = delete;
    ~BackgroundSave() { Result(); }

    // Whether the child is waiting in flock(2), as /proc says; false once it
    // has ended. Waits until one of the two is so.
    bool WaitsForTheLock()
    {
        const std::string path = "/proc/" + std::to_string(pid_) + "/syscall";
        for (;;) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                reaped_ = true;
                return false;
            }
            std::FILE* file = std::fopen(path.c_str(), "r");
            long number = -1;
            const bool read = file != nullptr && std::fscanf(file, "%ld", &number) == 1;
            if (file != nullptr)
                std::fclose(file);
            if (read && number == SYS_flock)
                return true;
            ::sched_yield();
        }
    }
    std::string Result()
    {
        if (pid_ <= 0)
            return "no child";
        std::string result;
        char buffer[256];
        for (ssize_t n; (n = ::read(fds_[0], buffer, sizeof buffer)) > 0;)
            result.append(buffer, static_cast<std::size_t>(n));
        ::close(fds_[0]);
        if (!reaped_)
            ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
        return result;
    }

private:
    int fds_[2] = {-1, -1};
    pid_t pid_ = -1;
    bool reaped_ = false;
};

using SafeFileLocksTest = SaveTest;

// Two saves in place of one file (it has a second link), of different
// lengths: the test is the first, stopped between its write and its cut to
// length, as a slow disk would stop it. The second must wait for it, or the
// file ends as the short save's bytes and then the long one's length in zeros.
TEST_F(SafeFileLocksTest, InPlaceWritersOfOneFileTakeTurns)
{
    const fs::path target = folder_ / "screen";
    WriteOld(target);
    fs::create_hard_link(target, folder_ / "link");
    const int first = ::open(target.c_str(), O_WRONLY);
    ASSERT_EQ(::flock(first, LOCK_EX), 0);
    const std::string longer(1000, 'L');
    ASSERT_EQ(::pwrite(first, longer.data(), longer.size(), 0),
              static_cast<ssize_t>(longer.size()));

    const std::vector<std::uint8_t> shorter(7, 'S');
    BackgroundSave second(target, shorter, first);
    const bool waited = second.WaitsForTheLock();
    EXPECT_TRUE(waited) << "the second save did not wait for the first";
    ::ftruncate(first, static_cast<off_t>(longer.size()));
    ::close(first);
    EXPECT_EQ(second.Result(), "");
    EXPECT_EQ(ReadText(target), "SSSSSSS");
    EXPECT_EQ(ReadText(folder_ / "link"), "SSSSSSS");
}

// A killed save left a temporary file of the target's mode. Its owner's next
// save removes it, also when that mode lets the owner write but not read
// (0200); one a running save holds stays. Run as a user, since root may read
// anything.
TEST_F(SafeFileLocksTest, LeftoverOfAWriteOnlyFileIsRemovedByItsOwner)
{
    SKIP_UNLESS_ROOT();
    const fs::path target = folder_ / "drop.bin";
    const fs::path left = folder_ / ".drop.bin.tamvero-0123abcd.tmp";
    const fs::path held = folder_ / ".drop.bin.tamvero-4567cdef.tmp";
    for (const fs::path& path : {target, left, held}) {
        WriteOld(path);
        ::chmod(path.c_str(), 0200);
        ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    }
    ASSERT_EQ(::chown(folder_.c_str(), 65534, 65534), 0);
    const int holder = ::open(held.c_str(), O_WRONLY);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    EXPECT_EQ(InChild([&] {
                  DropRoot();
                  return SaveMessage(target);
              }),
              "");
    ::close(holder);
    EXPECT_EQ(ReadText(target), kNewText);
    EXPECT_EQ(StatOf(target).st_mode & 07777, 0200u);
    EXPECT_EQ(Entries(), (std::vector<std::string>{".drop.bin.tamvero-4567cdef.tmp", "drop.bin"}));
}

}  // namespace
