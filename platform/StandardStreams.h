#pragma once
// The standard streams as command-line tools use them: a name of "-" for
// standard input or output, and the signals that would otherwise end a
// program on a failed write. StandardStreamsPosix.cpp and
// StandardStreamsWindows.cpp implement it. Failures throw SystemError.

#include <cstdint>
#include <span>
#include <string>

namespace tamvero::platform {

// Ignores SIGPIPE and SIGXFSZ (POSIX; nothing to do on Windows), so that a
// reader that goes away and a file-size limit make a write fail (EPIPE,
// EFBIG), to be reported like any other failed write, instead of ending the
// program without a word. Both programs call it first thing.
void IgnoreWriteSignals();

// Writes `bytes` to standard output as they are: straight, in binary, with
// no file replaced by rename.
void WriteStandardOutput(std::span<const std::uint8_t> bytes);

// Standard input read to its end into a regular file of this process, which
// the readers (which take regular files only) open by Path(). It goes when
// this object does.
class StandardInputCopy {
public:
    StandardInputCopy();
    StandardInputCopy(const StandardInputCopy&) = delete;
    StandardInputCopy& operator=(const StandardInputCopy&) = delete;
    ~StandardInputCopy();

    // The copy's name, UTF-8.
    const std::string& Path() const { return path_; }

private:
    std::intptr_t handle_ = -1;
    std::string path_;
};

}  // namespace tamvero::platform
