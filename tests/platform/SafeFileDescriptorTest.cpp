// A name such as /dev/stdout, /dev/fd/N or /proc/self/fd/N stands for a file
// the caller already holds open (a shell's redirection): the save writes to
// that descriptor, at its offset or appended, as "-" is written, and replaces
// nothing. Each kind of file a shell can put behind it, and each spelling of
// the name, in a child process (which may give the descriptor number 1).
#include "SaveFixture.h"

#include <fcntl.h>
#include <sys/socket.h>

using namespace tamvero;
using namespace savetest;

namespace {

enum class Behind {
    FileAtOffset,      // opened for writing, 4 bytes in (a shell's { echo; cmd; } > file)
    AppendedFile,      // >> file
    HardLinkAppended,  // >> onto a file with a second name
    RootFileToNobody,  // >> opened by root, the save run as nobody
    Pipe,
    Socket,
};

enum class Spelling { DevFd, DevStdout, ProcSelfFd, ProcPidFd, DoubledSlashes, LinkToStdout };

struct DescriptorCase {
    const char* what;
    Behind behind;
    Spelling spelling;
};

std::ostream& operator<<(std::ostream& out, const DescriptorCase& c) { return out << c.what; }

class DescriptorTest : public SaveTest, public ::testing::WithParamInterface<DescriptorCase> {};

TEST_P(DescriptorTest, WritesTheOpenDescriptorAndReplacesNothing)
{
    const DescriptorCase& c = GetParam();
    if (c.behind == Behind::RootFileToNobody && !IsRoot())
        GTEST_SKIP() << "needs root, to hand a descriptor of root's to another user";
    const fs::path file = folder_ / "app.bin";
    WriteOld(file);
    int fd = -1;
    int otherEnd = -1;
    switch (c.behind) {
    case Behind::FileAtOffset:
        fd = ::open(file.c_str(), O_WRONLY);
        ::lseek(fd, 4, SEEK_SET);
        break;
    case Behind::HardLinkAppended:
        fs::create_hard_link(file, folder_ / "link.bin");
        [[fallthrough]];
    case Behind::AppendedFile:
    case Behind::RootFileToNobody: fd = ::open(file.c_str(), O_WRONLY | O_APPEND); break;
    case Behind::Pipe: {
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        otherEnd = ends[0];
        fd = ends[1];
        break;
    }
    case Behind::Socket: {
        int ends[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
        otherEnd = ends[0];
        fd = ends[1];
        break;
    }
    }
    ASSERT_GE(fd, 3);
    const struct stat before = StatOf(file);
    std::string name;
    switch (c.spelling) {
    case Spelling::DevFd: name = "/dev/fd/" + std::to_string(fd); break;
    case Spelling::DevStdout: name = "/dev/stdout"; break;
    case Spelling::ProcSelfFd: name = "/proc/self/fd/" + std::to_string(fd); break;
    case Spelling::ProcPidFd: name = "/proc/PID/fd/" + std::to_string(fd); break;
    case Spelling::DoubledSlashes: name = "//dev//fd//" + std::to_string(fd); break;
    case Spelling::LinkToStdout:
        fs::create_symlink("/dev/stdout", folder_ / "out");
        name = (folder_ / "out").string();
        break;
    }
    const std::string message = InChild(
        [&] {
            if (c.spelling == Spelling::DevStdout || c.spelling == Spelling::LinkToStdout)
                ::dup2(fd, 1);
            if (c.spelling == Spelling::ProcPidFd)
                name.replace(name.find("PID"), 3, std::to_string(::getpid()));
            if (c.behind == Behind::RootFileToNobody)
                DropRoot();
            return SaveMessage(name);
        },
        5);
    EXPECT_EQ(message, "");
    ::close(fd);
    switch (c.behind) {
    case Behind::FileAtOffset: EXPECT_EQ(ReadText(file), kOld.substr(0, 4) + kNewText); break;
    case Behind::HardLinkAppended:
        EXPECT_EQ(ReadText(folder_ / "link.bin"), kOld + kNewText);
        [[fallthrough]];
    case Behind::AppendedFile:
    case Behind::RootFileToNobody: EXPECT_EQ(ReadText(file), kOld + kNewText); break;
    case Behind::Pipe:
    case Behind::Socket: {
        std::string got(kNew.size() + 1, '\0');
        std::size_t total = 0;
        for (ssize_t n; (n = ::read(otherEnd, got.data() + total, got.size() - total)) > 0;)
            total += static_cast<std::size_t>(n);
        got.resize(total);
        EXPECT_EQ(got, kNewText);
        EXPECT_EQ(ReadText(file), kOld);
        ::close(otherEnd);
        break;
    }
    }
    const struct stat after = StatOf(file);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced, not written";
    EXPECT_EQ(after.st_uid, before.st_uid);
}

INSTANTIATE_TEST_SUITE_P(
    Descriptors, DescriptorTest,
    ::testing::Values(
        DescriptorCase{"file at an offset", Behind::FileAtOffset, Spelling::DevFd},
        DescriptorCase{"file opened to append", Behind::AppendedFile, Spelling::DevFd},
        DescriptorCase{"hard-linked file appended", Behind::HardLinkAppended, Spelling::DevFd},
        DescriptorCase{"root's file, nobody saves", Behind::RootFileToNobody, Spelling::DevFd},
        DescriptorCase{"pipe", Behind::Pipe, Spelling::DevFd},
        DescriptorCase{"socket", Behind::Socket, Spelling::DevFd},
        DescriptorCase{"stdout at an offset", Behind::FileAtOffset, Spelling::DevStdout},
        DescriptorCase{"stdout appended", Behind::AppendedFile, Spelling::DevStdout},
        DescriptorCase{"stdout as another user", Behind::RootFileToNobody, Spelling::DevStdout},
        DescriptorCase{"stdout a socket", Behind::Socket, Spelling::DevStdout},
        DescriptorCase{"proc self", Behind::AppendedFile, Spelling::ProcSelfFd},
        DescriptorCase{"proc pid", Behind::FileAtOffset, Spelling::ProcPidFd},
        DescriptorCase{"doubled slashes", Behind::HardLinkAppended, Spelling::DoubledSlashes},
        DescriptorCase{"link to stdout", Behind::FileAtOffset, Spelling::LinkToStdout}));

}  // namespace
