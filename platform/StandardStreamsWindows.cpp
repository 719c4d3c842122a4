// The standard streams on Windows.
#include "FileSystem.h"
#include "StandardStreams.h"

#include <filesystem>
#include <fstream>
#include <windows.h>

namespace tamvero::platform {

// Moves bytes through the raw standard handles, so no text translation touches them. Output goes
// out in a loop of bounded writes; input is drained in the constructor into a file on disk, which
// the destructor deletes by the name kept in path_.
void IgnoreWriteSignals() {}  // a failed WriteFile ends nothing

void WriteStandardOutput(std::span<const std::uint8_t> bytes)
{
    const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD written = 0;
        // WriteFile counts in a DWORD, so a span is cut at 1 GiB: 2.5 GiB takes at least three
        // calls.
        const DWORD chunk =
            static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        if (!::WriteFile(out, bytes.data() + done, chunk, &written, nullptr))
            throw SystemError(static_cast<int>(::GetLastError()));
        if (written == 0)
            throw SystemError(ERROR_DISK_FULL);
        done += written;
    }
}

// A file in the temporary folder, removed again when the copy goes.
StandardInputCopy::StandardInputCopy()
{
    // The process id keeps programs running at the same time from sharing one file.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("tamvero-stdin-" + std::to_string(::GetCurrentProcessId()) + ".tmp");
    std::ofstream copy(path, std::ios::binary | std::ios::trunc);
    if (!copy)
        throw SystemError(static_cast<int>(ERROR_CANNOT_MAKE));
    path_ = Utf8FromPath(path);
    const HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
    char buffer[65536];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(in, buffer, sizeof buffer, &got, nullptr)) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_BROKEN_PIPE)  // the writer's end is closed: the end
                break;
            throw SystemError(static_cast<int>(error));
        }
        if (got == 0)
            break;
        copy.write(buffer, got);
    }
    // A failed write above leaves the stream in a failed state, so this one check also catches
    // errors from the loop.
    if (!copy.flush())
        throw SystemError(static_cast<int>(ERROR_DISK_FULL));
}

StandardInputCopy::~StandardInputCopy()
{
    // With an error code, a refused removal does not throw out of the destructor.
    std::error_code ignored;
    std::filesystem::remove(PathFromUtf8(path_), ignored);
}

}  // namespace tamvero::platform
