#pragma once
// What the save tests share: a fresh folder per test, reading files back, and
// running a save in a child process, as another user or with a time limit, so
// that a fault that hangs or needs other rights cannot spoil the test run.
#include "IoError.h"
#include "SafeFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace savetest {

namespace fs = std::filesystem;

inline const std::vector<std::uint8_t> kNew(263, 0x5A);
inline const std::string kOld = "the user's old file, which must survive a failed save";
inline const std::string kNewText(kNew.begin(), kNew.end());

inline std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void WriteText(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

inline struct stat StatOf(const fs::path& path)
{
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info;
}

// The save's error message, "" when it succeeds.
inline std::string SaveMessage(const fs::path& path, const std::vector<std::uint8_t>& bytes = kNew)
{
    try {
        tamvero::WriteFileReplacing(path.string(), bytes);
    } catch (const tamvero::IoError& e) {
        return e.what();
    }
    return "";
}

// Runs `body` in a child process and returns what it returned. A child that
// outlives `seconds` is ended by SIGALRM, which the result then says.
inline std::string InChild(const std::function<std::string()>& body, unsigned seconds = 20)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return "pipe failed";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        ::alarm(seconds);
        const std::string result = body();
        const ssize_t ignored = ::write(fds[1], result.data(), result.size());
        (void)ignored;
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string result;
    char buffer[256];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        result.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFSIGNALED(status))
        return "child ended by signal " + std::to_string(WTERMSIG(status));
    return result;
}

// Turns the calling child into user `uid` with primary group `gid` and the
// supplementary `groups`; ends it when that is refused.
inline void BecomeUser(uid_t uid, gid_t gid, const std::vector<gid_t>& groups = {})
{
    if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
        ::_exit(3);
}

inline void DropRoot() { BecomeUser(65534, 65534); }

// A save as user `uid` in a child; its error message, "" on success.
inline std::string SaveAs(uid_t uid, gid_t gid, const std::vector<gid_t>& groups,
                          const fs::path& path, const std::vector<std::uint8_t>& bytes = kNew)
{
    return InChild([&] {
        BecomeUser(uid, gid, groups);
        return SaveMessage(path, bytes);
    });
}

class SaveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = fs::temp_directory_path() /
                  (std::string("tamvero-safe-") + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        ::chmod(folder_.c_str(), 0755);
    }
    void TearDown() override
    {
        ::chmod(folder_.c_str(), 0755);
        fs::remove_all(folder_);
    }
    // The folder's entries: a save must not leave a temporary file.
    std::vector<std::string> Entries(const fs::path& folder) const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::vector<std::string> Entries() const { return Entries(folder_); }
    void WriteOld(const fs::path& path) const { WriteText(path, kOld); }
    static bool IsRoot() { return ::geteuid() == 0; }

    fs::path folder_;
};

// Skips a test that must act as other users.
#define SKIP_UNLESS_ROOT()                                                                         \
    if (!IsRoot())                                                                                 \
    GTEST_SKIP() << "needs root, to act as other users in a child process"

}  // namespace savetest
