// Saving must never damage the file it replaces. Each fault is provoked for
// real: missing folders, refused folders, a file-size limit standing in for a
// full disk, a directory and a device as target. Faults that rely on mode bits
// run in a child process without root rights, since CI runs as root.
#include "IoError.h"
#include "SafeFile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tamvero;
namespace fs = std::filesystem;

namespace {

// At 263 bytes this is longer than the 100-byte limit set in the full-disk test, so a save of it
// there cannot finish. It also differs from kOld in length and content, so a mix of the two would
// show.
const std::vector<std::uint8_t> kNew(263, 0x5A);
const std::string kOld = "the user's old file, which must survive a failed save";

std::string ReadText(const fs::path& path)
{
    // Binary mode keeps the bytes as they are. A file that cannot be opened reads as "", which
    // matches neither kOld nor kNew.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Runs `save` in a child process and returns its error message, "" on success.
std::string InChild(const std::function<void()>& prepare, const std::function<void()>& save)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return "pipe failed";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        // This runs after the fork, so limits, signal settings and dropped rights end with the
        // child and leave later tests alone.
        prepare();
        std::string result;
        try {
            save();
        } catch (const IoError& e) {
            result = e.what();
        }
        const ssize_t ignored = ::write(fds[1], result.data(), result.size());
        (void)ignored;
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string result;
    char buffer[256];
    // The loop ends when read returns 0, which needs every write end closed: the parent's copy
    // just above, the child's when it exits.
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        result.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return result;
}

void DropRoot()
{
    // The group must change first: once setuid has given up root, setgid would be refused. A run
    // that is not root skips both calls and keeps its user.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
        ::_exit(3);
}

class SafeFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and test name keep test programs running side by side out of each other's
        // folders.
        folder_ = fs::temp_directory_path() /
                  (std::string("tamvero-safe-") + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        // Set explicitly because the umask affects create_directories. The result is 0777 without
        // 0020 and 0002, so 0755: other users can enter and list the folder but not add files.
        fs::permissions(folder_,
                        fs::perms::all & ~fs::perms::others_write & ~fs::perms::group_write);
    }
    void TearDown() override
    {
        // Some tests leave the folder at 0555, where an ordinary user could not delete its
        // entries.
        fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(folder_);
    }
    // The folder's entries: a failed save must not leave a temporary file.
    std::vector<std::string> Entries(const fs::path& folder) const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        // directory_iterator gives no fixed order, so the names are sorted before tests compare
        // them with a list.
        std::sort(names.begin(), names.end());
        return names;
    }
    // The temporary stream is destroyed at the end of the statement, so the text is flushed and
    // the file closed before the caller goes on.
    void WriteOld(const fs::path& path) const { std::ofstream(path, std::ios::binary) << kOld; }

    fs::path folder_;
};

std::string Message(const std::string& fileName)
{
    try {
        WriteFileReplacing(fileName, kNew);
    } catch (const IoError& e) {
        return e.what();
    }
    return "";
}

TEST_F(SafeFileTest, ReplacesTheWholeFileAndKeepsItsMode)
{
    const fs::path target = folder_ / "picture.bin";
    WriteOld(target);
    ::chmod(target.c_str(), 0640);
    WriteFileReplacing(target.string(), kNew);
    EXPECT_EQ(ReadText(target), std::string(kNew.begin(), kNew.end()));
    struct stat info {};
    ::stat(target.c_str(), &info);
    // The mask removes the file type: a regular file's 0100640 becomes 0640.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(Entries(folder_), std::vector<std::string>{"picture.bin"});
}

TEST_F(SafeFileTest, SymbolicLinkStaysALinkAndItsFileIsReplaced)
{
    fs::create_directories(folder_ / "real");
    WriteOld(folder_ / "real" / "logo");
    // A relative link target is resolved from the link's own folder, not from the working
    // directory of the test.
    fs::create_symlink("real/logo", folder_ / "link");
    WriteFileReplacing((folder_ / "link").string(), kNew);
    EXPECT_TRUE(fs::is_symlink(folder_ / "link"));
    EXPECT_EQ(ReadText(folder_ / "real" / "logo"), std::string(kNew.begin(), kNew.end()));
    EXPECT_EQ(Entries(folder_ / "real"), std::vector<std::string>{"logo"});
}

TEST_F(SafeFileTest, NamesThatCannotBeCreatedFailCleanly)
{
    WriteOld(folder_ / "plain");
    EXPECT_EQ(Message((folder_ / "missing" / "x").string()), "Invalid filename");
    EXPECT_EQ(Message((folder_ / "plain" / "x").string()), "Invalid filename");  // ENOTDIR
    EXPECT_EQ(Message(""), "Invalid filename");
    // 300 characters exceed the 255-byte limit for one name on the usual Linux file systems.
    EXPECT_EQ(Message((folder_ / std::string(300, 'n')).string()), "Invalid filename");
    // The link points to itself, so following it never reaches a file.
    fs::create_symlink("loop", folder_ / "loop");
    EXPECT_EQ(Message((folder_ / "loop").string()), "Invalid filename");
    fs::create_directories(folder_ / "folder" / "inside");
    EXPECT_EQ(Message((folder_ / "folder").string()), "File access denied");
    EXPECT_TRUE(fs::is_directory(folder_ / "folder" / "inside"));
    EXPECT_EQ(ReadText(folder_ / "plain"), kOld);
    // The extra parentheses stop the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ(Entries(folder_), (std::vector<std::string>{"folder", "loop", "plain"}));
}

TEST_F(SafeFileTest, FullDiskLeavesTheOldFileAndNoTemporary)
{
    const fs::path target = folder_ / "screen";
    WriteOld(target);
    const std::string message = InChild(
        [] {
            // By default SIGXFSZ would kill the child at the limit. Ignored, it lets the write
            // fail with an error that the save can report.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{100, 100};  // the new file stops growing at 100 bytes
            ::setrlimit(RLIMIT_FSIZE, &limit);
        },
        [&] { WriteFileReplacing(target.string(), kNew); });
    EXPECT_EQ(message, "Disk full");
    EXPECT_EQ(ReadText(target), kOld);
    EXPECT_EQ(Entries(folder_), std::vector<std::string>{"screen"});
}

TEST_F(SafeFileTest, DeviceTargetIsWrittenInPlace)
{
    // /dev/full refuses written data with ENOSPC, an error that a temporary file renamed over the
    // name would not meet.
    EXPECT_EQ(Message("/dev/full"), "Disk full");
    EXPECT_EQ(Message("/dev/null"), "");
}

TEST_F(SafeFileTest, FolderRefusingNewFilesFallsBackToTheWritableTarget)
{
    const fs::path target = folder_ / "menu";
    WriteOld(target);
    ::chmod(target.c_str(), 0666);
    ::chmod(folder_.c_str(), 0555);
    // Root ignores mode bits, hence DropRoot. With the folder at 0555 no temporary can be created,
    // while 0666 lets the user write the target itself.
    EXPECT_EQ(InChild(DropRoot, [&] { WriteFileReplacing(target.string(), kNew); }), "");
    EXPECT_EQ(ReadText(target), std::string(kNew.begin(), kNew.end()));
    EXPECT_EQ(Entries(folder_), std::vector<std::string>{"menu"});
}

TEST_F(SafeFileTest, RefusedFolderOrTargetIsAccessDenied)
{
    const fs::path target = folder_ / "readonly";
    WriteOld(target);
    ::chmod(target.c_str(), 0444);
    ::chmod(folder_.c_str(), 0555);
    // The name is new, so there is no existing file to fall back to when the folder refuses an
    // entry.
    EXPECT_EQ(InChild(DropRoot, [&] { WriteFileReplacing((folder_ / "new").string(), kNew); }),
              "File access denied");
    ::chmod(folder_.c_str(), 0755);
    // The folder would allow the rename, but the user may not write this file.
    EXPECT_EQ(InChild(DropRoot, [&] { WriteFileReplacing(target.string(), kNew); }),
              "File access denied");
    EXPECT_EQ(ReadText(target), kOld);
    EXPECT_EQ(Entries(folder_), std::vector<std::string>{"readonly"});
}

}  // namespace
