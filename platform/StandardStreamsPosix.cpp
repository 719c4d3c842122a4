// The standard streams on POSIX systems.
#include "FileSystem.h"
#include "StandardStreams.h"

#include <cerrno>
#include <csignal>
#include <sys/mman.h>
#include <unistd.h>

namespace tamvero::platform {

// Turns failed writes into thrown errno values, which needs the signals ignored before the first
// write. One write loop serves both standard output and the copy of standard input. The copy lives
// as long as the descriptor in handle_, and path_ merely names that descriptor, so the path stops
// working once the destructor closes it.
void IgnoreWriteSignals()
{
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

namespace {

void WriteAllTo(int fd, std::span<const std::uint8_t> bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            throw SystemError(errno);
        // Without this, a write that takes nothing would repeat forever, as done would not move.
        if (written == 0)
            throw SystemError(ENOSPC);
        done += static_cast<std::size_t>(written);
    }
}

}  // namespace

void WriteStandardOutput(std::span<const std::uint8_t> bytes) { WriteAllTo(STDOUT_FILENO, bytes); }

// A memory file: nothing on a disk to remove afterwards, and a regular file
// that /proc names.
StandardInputCopy::StandardInputCopy()
{
    const int fd = ::memfd_create("standard input", MFD_CLOEXEC);
    if (fd < 0)
        throw SystemError(errno);
    handle_ = fd;
    std::uint8_t buffer[65536];
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            // Saved first, since close may overwrite errno.
            const int error = errno;
            ::close(fd);
            throw SystemError(error);
        }
        if (got == 0)
            break;
        try {
            WriteAllTo(fd, std::span(buffer, static_cast<std::size_t>(got)));
        } catch (...) {
            ::close(fd);
            throw;
        }
    }
    // Opening this name starts at offset 0, although fd itself now stands at the end.
    path_ = "/proc/self/fd/" + std::to_string(fd);
}

StandardInputCopy::~StandardInputCopy() { ::close(static_cast<int>(handle_)); }

}  // namespace tamvero::platform
