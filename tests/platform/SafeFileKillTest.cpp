// What a save shows at each of its system calls. The save runs in a child
// that this test traces (ptrace), stopping it before every system call: there
// the test looks at every new file the child has made, named or not, and in
// the kill test ends the child with SIGKILL, once at each system call in turn.
// The named way, for file systems without unnamed files, is reached by a
// seccomp filter that refuses O_TMPFILE as such a file system does.
#include "SaveFixture.h"

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <iterator>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>

using namespace savetest;

namespace {

#if defined(__x86_64__)
constexpr std::uint32_t kAuditArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t kAuditArch = AUDIT_ARCH_AARCH64;
#else
constexpr std::uint32_t kAuditArch = 0;
#endif

sock_filter Statement(std::uint16_t code, std::uint32_t k) { return {code, 0, 0, k}; }
sock_filter Jump(std::uint16_t code, std::uint32_t k, std::uint8_t yes, std::uint8_t no)
{
    return {code, yes, no, k};
}

// Makes openat with O_TMPFILE fail with EOPNOTSUPP in this process, as on a
// file system without unnamed files.
bool RefuseUnnamedFiles()
{
    constexpr auto kLoad = static_cast<std::uint16_t>(BPF_LD | BPF_W | BPF_ABS);
    constexpr auto kIs = static_cast<std::uint16_t>(BPF_JMP | BPF_JEQ | BPF_K);
    constexpr auto kHas = static_cast<std::uint16_t>(BPF_JMP | BPF_JSET | BPF_K);
    constexpr auto kReturn = static_cast<std::uint16_t>(BPF_RET | BPF_K);
    sock_filter program[] = {
        Statement(kLoad, offsetof(seccomp_data, arch)),
        Jump(kIs, kAuditArch, 1, 0),
        Statement(kReturn, SECCOMP_RET_ALLOW),
        Statement(kLoad, offsetof(seccomp_data, nr)),
        Jump(kIs, static_cast<std::uint32_t>(__NR_openat), 0, 3),
        Statement(kLoad, offsetof(seccomp_data, args) + 2 * sizeof(std::uint64_t)),  // flags
        Jump(kHas, static_cast<std::uint32_t>(O_TMPFILE & ~O_DIRECTORY), 0, 1),
        Statement(kReturn, SECCOMP_RET_ERRNO | EOPNOTSUPP),
        Statement(kReturn, SECCOMP_RET_ALLOW),
    };
    sock_fprog filter{static_cast<unsigned short>(std::size(program)), program};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

// The number of the system call that child `pid` is stopped at.
long SystemCallOf(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    in >> number;
    return number;
}

bool Writes(long call)
{
    for (const long writing : {long{SYS_write}, long{SYS_pwrite64}, long{SYS_linkat},
                               long{SYS_renameat}, long{SYS_renameat2}
#ifdef SYS_rename
                               ,
                               long{SYS_rename}
#endif
         })
        if (call == writing)
            return true;
    return false;
}

bool Renames(long call)
{
#ifdef SYS_rename
    if (call == SYS_rename)
        return true;
#endif
    return call == SYS_renameat || call == SYS_renameat2;
}

struct Traced {
    int stops = 0;            // system calls the child began
    bool killed = false;      // by the test, at stop `killAt`
    int exitCode = -1;        // 0: saved, 1: the save failed
    std::vector<long> calls;  // the number of each, in order

    // Whether the child wrote, named or renamed anything at stop `stop` or later.
    bool wroteAfter(int stop) const
    {
        return std::any_of(calls.begin() + std::min<std::ptrdiff_t>(stop - 1, std::ssize(calls)),
                           calls.end(), Writes);
    }
};

// Whether a killed save had named its file and not yet renamed it: the
// calls it made, all but the one it was killed before.
bool NamedNotRenamed(const Traced& traced)
{
    const auto end = traced.calls.end() - (traced.calls.empty() ? 0 : 1);
    return std::find(traced.calls.begin(), end, long{SYS_linkat}) != end &&
           std::none_of(traced.calls.begin(), end, Renames);
}

// Runs a save of `path` in a traced child. Before each of its system calls,
// calls `atStop` with the child's pid and the stop's number, from 1; kills
// the child before its `killAt`th system call (0: never).
Traced TraceSave(const fs::path& path, bool named, int killAt,
                 const std::function<void(pid_t, int)>& atStop)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::umask(022);
        if (named && !RefuseUnnamedFiles())
            ::_exit(4);
        ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        ::raise(SIGSTOP);
        ::_exit(SaveMessage(path).empty() ? 0 : 1);
    }
    Traced result;
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFSTOPPED(status))
        return result;
    ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    bool inCall = false;
    int signal = 0;
    for (;;) {
        ::ptrace(PTRACE_SYSCALL, pid, nullptr, signal);
        signal = 0;
        ::waitpid(pid, &status, 0);
        if (WIFEXITED(status)) {
            result.exitCode = WEXITSTATUS(status);
            return result;
        }
        if (WIFSIGNALED(status))
            return result;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            signal = WSTOPSIG(status);  // the child's own signal: deliver it
            continue;
        }
        inCall = !inCall;
        if (!inCall)
            continue;
        ++result.stops;
        result.calls.push_back(SystemCallOf(pid));
        if (atStop)
            atStop(pid, result.stops);
        if (result.stops == killAt) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            result.killed = true;
            return result;
        }
    }
}

bool IsTemporaryName(const std::string& name, const std::string& target)
{
    const std::string prefix = "." + target + ".tamvero-";
    return name.size() == prefix.size() + 8 + 4 && name.compare(0, prefix.size(), prefix) == 0 &&
           name.compare(name.size() - 4, 4, ".tmp") == 0;
}

struct Way {
    const char* name;
    bool named;
};

std::ostream& operator<<(std::ostream& out, const Way& w) { return out << w.name; }

class SaveStepsTest : public SaveTest, public ::testing::WithParamInterface<Way> {
protected:
    void SetUp() override
    {
        SaveTest::SetUp();
        if (GetParam().named && kAuditArch == 0)
            GTEST_SKIP() << "no seccomp filter for this processor";
    }

    // The new files of child `pid` in the folder other than `old` (the target's
    // inode before the save): those it has open, named or not, and those it
    // named in the folder.
    std::vector<struct stat> NewFiles(pid_t pid, ino_t old) const
    {
        std::vector<struct stat> found;
        const auto add = [&](const fs::path& path) {
            struct stat info {};
            if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_ino == old)
                return;
            for (const struct stat& seen : found)
                if (seen.st_ino == info.st_ino)
                    return;
            found.push_back(info);
        };
        const fs::path fds = "/proc/" + std::to_string(pid) + "/fd";
        std::error_code error;
        for (const auto& fd : fs::directory_iterator(fds, error)) {
            const std::string opened = fs::read_symlink(fd.path(), error).string();
            if (opened.rfind(folder_.string() + "/", 0) == 0)
                add(fd.path());  // the link leads to the file, unnamed ones too
        }
        for (const auto& entry : fs::directory_iterator(folder_))
            add(entry.path());
        return found;
    }
};

// The new content is never more open than the target will be: a 0600 file's
// new bytes are readable by its owner only, at every system call of the save.
TEST_P(SaveStepsTest, NewFileIsNeverMoreOpenThanTheTarget)
{
    for (const mode_t mode : {0600u, 0640u, 0u}) {  // 0: no target yet
        SCOPED_TRACE("target mode " + std::to_string(mode));
        const fs::path target = folder_ / "picture.bin";
        fs::remove(target);
        ino_t old = 0;
        if (mode != 0) {
            WriteOld(target);
            ::chmod(target.c_str(), mode);
            old = StatOf(target).st_ino;
        }
        const mode_t final = mode != 0 ? mode : 0644;  // the child's umask is 022
        int seen = 0;
        const Traced traced = TraceSave(target, GetParam().named, 0, [&](pid_t pid, int) {
            for (const struct stat& file : NewFiles(pid, old)) {
                ++seen;
                const mode_t now = file.st_mode & 07777;
                EXPECT_EQ(now & ~final, 0u) << std::oct << now;
                if (file.st_size > 0) {
                    EXPECT_EQ(now, final) << std::oct << now;
                }
            }
        });
        EXPECT_EQ(traced.exitCode, 0);
        EXPECT_GT(seen, 0) << "the new file was never seen";
        EXPECT_EQ(ReadText(target), kNewText);
        EXPECT_EQ(StatOf(target).st_mode & 07777, final);
    }
}

// Killed before any one of its system calls, a save leaves the old file or the
// new one, whole, and no stray file: unnamed, the new file goes with the
// process, except in the one step between naming it and the rename. Where it
// must be named, a stray file's name says what it is.
TEST_P(SaveStepsTest, KillAtAnySystemCallLeavesOldOrNewAndNoStrayFile)
{
    const fs::path target = folder_ / "picture.bin";
    WriteOld(target);
    int killedWithStray = 0;
    std::vector<bool> strayNamed;  // per kill that left a file: between naming and rename
    Traced whole;                  // the run that was not killed
    int step = 1;
    for (;; ++step) {
        const Traced traced = TraceSave(target, GetParam().named, step, nullptr);
        if (!traced.killed) {
            EXPECT_EQ(traced.exitCode, 0);
            whole = traced;
            break;
        }
        const std::string content = ReadText(target);
        EXPECT_TRUE(content == kOld || content == kNewText) << "killed at step " << step;
        for (const std::string& name : Entries()) {
            if (name == "picture.bin")
                continue;
            ++killedWithStray;
            strayNamed.push_back(NamedNotRenamed(traced));
            EXPECT_TRUE(IsTemporaryName(name, "picture.bin")) << name << " at step " << step;
            fs::remove(folder_ / name);
        }
        WriteOld(target);
    }
    EXPECT_GT(step, 5) << "the save made too few system calls to have been traced";
    if (!GetParam().named) {
        // Only between naming the file and the rename, with nothing written
        // there. Each killed run is judged by its own calls: a sanitizer's
        // runtime adds calls of its own, not always at the same places.
        const auto at = [&](auto predicate) {
            return static_cast<int>(
                       std::find_if(whole.calls.begin(), whole.calls.end(), predicate) -
                       whole.calls.begin()) +
                   1;
        };
        const int link = at([](long call) { return call == SYS_linkat; });
        const int rename = at(Renames);
        ASSERT_LT(link, rename);
        EXPECT_TRUE(
            std::none_of(whole.calls.begin() + link, whole.calls.begin() + rename - 1, Writes));
        for (const bool named : strayNamed)
            EXPECT_TRUE(named) << "a kill outside naming and rename left a file";
    }
    RecordProperty("system_calls", step - 1);
    RecordProperty("kills_leaving_a_file", killedWithStray);
    EXPECT_EQ(ReadText(target), kNewText);  // the run that was not killed
}

// The new bytes reach the disk before the name does: a crash after the
// rename must not find an empty file under the old name.
TEST_P(SaveStepsTest, NewFileIsFlushedBeforeTheRename)
{
    const fs::path target = folder_ / "picture.bin";
    WriteOld(target);
    const Traced traced = TraceSave(target, GetParam().named, 0, nullptr);
    ASSERT_EQ(traced.exitCode, 0);
    const auto rename = std::find_if(traced.calls.begin(), traced.calls.end(), Renames);
    ASSERT_NE(rename, traced.calls.end()) << "the save made no rename";
    const auto lastWrite =
        std::find(std::make_reverse_iterator(rename), traced.calls.rend(), long{SYS_write});
    ASSERT_NE(lastWrite, traced.calls.rend()) << "no write before the rename";
    EXPECT_NE(std::find(lastWrite.base(), rename, long{SYS_fsync}), rename)
        << "no fsync between the last write and the rename";
}

INSTANTIATE_TEST_SUITE_P(Ways, SaveStepsTest,
                         ::testing::Values(Way{"unnamed", false}, Way{"named", true}));

// Two saves at once: the other save renames its file over the name at each
// system call of this one in turn. Whenever this save says it succeeded
// after that, its bytes are what the name holds: never written into the
// file the name no longer leads to.
class ConcurrentSaveTest : public SaveTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ConcurrentSaveTest, SaveThatSucceedsIsNeverLost)
{
    const bool hardLinked = GetParam();
    const fs::path target = folder_ / "screen";
    const fs::path other = folder_ / "other-save";
    for (int step = 1;; ++step) {
        fs::remove(folder_ / "link");
        WriteOld(target);
        if (hardLinked)
            fs::create_hard_link(target, folder_ / "link");
        bool renamed = false;
        const Traced traced = TraceSave(target, false, 0, [&](pid_t, int stop) {
            if (stop == step) {
                WriteText(other, "the other save's bytes");
                ::rename(other.c_str(), target.c_str());
                renamed = true;
            }
        });
        if (!renamed) {
            EXPECT_EQ(traced.exitCode, 0);
            break;
        }
        if (traced.exitCode == 0 && traced.wroteAfter(step)) {
            EXPECT_EQ(ReadText(target), kNewText) << "other save at step " << step;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, ConcurrentSaveTest, ::testing::Bool(),
                         [](const auto& param) { return param.param ? "HardLinked" : "Plain"; });

}  // namespace
