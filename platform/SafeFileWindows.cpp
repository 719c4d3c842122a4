// WriteFileReplacing on Windows: the bytes go to a new file in the target's
// folder, flushed, then put in place with ReplaceFileW, which keeps the old
// file's attributes and security, or moved there when there was none.
// Symbolic links, modes and owners are POSIX matters and not handled here.
#include "SafeFile.h"

#include "FileSystem.h"

#include <random>
#include <windows.h>

namespace tamvero::platform {

namespace {

[[noreturn]] void Fail(DWORD error) { throw SystemError(static_cast<int>(error)); }

[[noreturn]] void FailLast() { Fail(::GetLastError()); }

class Handle {
public:
    explicit Handle(HANDLE handle)
        : handle_(handle)
    {
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle()
    {
        if (handle_ != INVALID_HANDLE_VALUE)
            ::CloseHandle(handle_);
    }
    HANDLE get() const { return handle_; }
    void Close()
    {
        const HANDLE handle = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        if (!::CloseHandle(handle))
            FailLast();
    }

private:
    HANDLE handle_;
};

void WriteAll(HANDLE file, std::span<const std::uint8_t> bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::size_t left = bytes.size() - done;
        const DWORD chunk = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
        DWORD written = 0;
        if (!::WriteFile(file, bytes.data() + done, chunk, &written, nullptr))
            FailLast();
        if (written == 0)
            Fail(ERROR_DISK_FULL);
        done += written;
    }
}

void Flush(HANDLE file)
{
    if (!::FlushFileBuffers(file))
        FailLast();
}

// Returns INVALID_HANDLE_VALUE with the last error set when the folder
// refuses a new file.
HANDLE CreateTemporary(const std::filesystem::path& folder, std::filesystem::path& name)
{
    std::random_device entropy;
    static const wchar_t digits[] = L"0123456789abcdef";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::wstring suffix;
        for (unsigned value = entropy(), i = 0; i < 8; ++i, value >>= 4)
            suffix += digits[value & 15];
        name = folder / (L".tamvero-" + suffix + L".tmp");
        const HANDLE file = ::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_FILE_EXISTS)
            return file;
    }
    ::SetLastError(ERROR_FILE_EXISTS);
    return INVALID_HANDLE_VALUE;
}

// When the folder allows no new file but the target may be written.
// Truncating only after the new bytes are in avoids needing new disk space
// for what the old file already held.
void WriteInPlace(const std::filesystem::path& target, std::span<const std::uint8_t> bytes)
{
    Handle file(::CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE)
        FailLast();
    WriteAll(file.get(), bytes);
    if (!::SetEndOfFile(file.get()))
        FailLast();
    Flush(file.get());
    file.Close();
}

void PutInPlace(const std::filesystem::path& temporary, const std::filesystem::path& target,
                bool exists)
{
    const BOOL done =
        exists ? ::ReplaceFileW(target.c_str(), temporary.c_str(), nullptr,
                                REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
               : ::MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
    if (!done)
        FailLast();
}

}  // namespace

void WriteFileReplacing(const std::string& fileName, std::span<const std::uint8_t> bytes)
{
    if (fileName.empty())
        Fail(ERROR_PATH_NOT_FOUND);
    // Windows would open the device: NUL would take the bytes and the save
    // seem to succeed.
    if (platform::IsDeviceName(platform::PathFromUtf8(fileName)))
        Fail(kDeviceNameError);
    // ReplaceFileW fails on a bare relative name ("r.scr", wine's
    // ERROR_INVALID_NAME): every step works on the full path instead.
    std::error_code unresolved;
    std::filesystem::path target =
        std::filesystem::absolute(platform::PathFromUtf8(fileName), unresolved);
    if (unresolved)
        target = platform::PathFromUtf8(fileName);

    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (!exists && ::GetLastError() != ERROR_FILE_NOT_FOUND)
        FailLast();
    // A folder or a read-only file stays refused, as writing it directly would be.
    if (exists && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0)
        Fail(ERROR_ACCESS_DENIED);

    std::filesystem::path folder = target.parent_path();
    if (folder.empty())
        folder = L".";
    std::filesystem::path temporary;
    const HANDLE created = CreateTemporary(folder, temporary);
    if (created == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (exists && error == ERROR_ACCESS_DENIED)
            return WriteInPlace(target, bytes);
        Fail(error);
    }

    try {
        Handle file(created);
        WriteAll(file.get(), bytes);
        Flush(file.get());
        file.Close();
        PutInPlace(temporary, target, exists);
    } catch (...) {
        ::DeleteFileW(temporary.c_str());
        throw;
    }
}

}  // namespace tamvero::platform
