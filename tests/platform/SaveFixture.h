#pragma once
// What the save tests share: a fresh folder per test, reading files back, and
// running a save in a child process, as another user or with a time limit, so
// that a fault that hangs or needs other rights cannot spoil the test run.
#include "../ChildProcess.h"
#include "../ScratchFolder.h"
#include "Messages.h"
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
        tamvero::platform::WriteFileReplacing(path.string(), bytes);
    } catch (const tamvero::platform::SystemError& e) {
        return tamvero::IoErrorMessage(e.number());
    }
    return "";
}

using childtest::BecomeUser;
using childtest::DropRoot;
using childtest::InChild;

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
                  ("tamvero-safe-" + std::to_string(::getpid()) + "-" + scratch::TestName());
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
