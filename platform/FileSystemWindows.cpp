// The file calls on Windows: wide names, binary handles, positional reads
// through an OVERLAPPED offset.
#include "FileSystem.h"

#include <windows.h>

namespace tamvero::platform {

namespace {

// The header keeps the handle as an integer, so that it needs no windows.h; this turns it back.
HANDLE HandleOf(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// ERROR_DISK_QUOTA_EXCEEDED, which mingw-w64's headers lack.
constexpr DWORD kDiskQuotaExceeded = 1295;

// ReadFile takes a 32-bit count.
DWORD ChunkOf(std::size_t left)
{
    // At most 1 GiB per call; the callers loop for the rest. A plain cast would turn exactly 4 GiB
    // into a count of 0, which would read nothing and look like the end of the file.
    return left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
}

}  // namespace

SystemError::SystemError(int number)
    : std::runtime_error("system error " + std::to_string(number)),
      number_(number)
{
}

ErrorClass ClassOf(int number)
{
    switch (static_cast<DWORD>(number)) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return ErrorClass::NotFound;
    case ERROR_INVALID_DRIVE:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY: return ErrorClass::InvalidName;
    case ERROR_CANT_RESOLVE_FILENAME: return ErrorClass::LinkLoop;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT: return ErrorClass::AccessDenied;
    // Another program holds the file open without sharing it (or locks a
    // part of it); ReplaceFileW then cannot put the old file aside.
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_UNABLE_TO_REMOVE_REPLACED: return ErrorClass::InUse;
    case ERROR_TOO_MANY_OPEN_FILES: return ErrorClass::TooManyOpenFiles;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case kDiskQuotaExceeded: return ErrorClass::DiskFull;
    case ERROR_FILE_TOO_LARGE: return ErrorClass::FileTooLarge;
    case ERROR_BUSY: return ErrorClass::InUse;
    case kDeviceNameError: return ErrorClass::DeviceName;
    case ERROR_PIPE_NOT_CONNECTED: return ErrorClass::NoReader;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA: return ErrorClass::BrokenPipe;
    default: return ErrorClass::Other;
    }
}

bool IsDeviceName(const std::filesystem::path& path)
{
    // Up to the first dot ("nul.txt", "con.tar.gz"); Windows also drops
    // trailing spaces before it ("NUL .txt").
    std::wstring name = path.filename().wstring();
    name = name.substr(0, name.find(L'.'));
    while (!name.empty() && name.back() == L' ')
        name.pop_back();
    for (wchar_t& c : name)
        if (c >= L'a' && c <= L'z')
            c = static_cast<wchar_t>(c - L'a' + L'A');
    if (name == L"CON" || name == L"PRN" || name == L"AUX" || name == L"NUL")
        return true;
    return name.size() == 4 && (name.starts_with(L"COM") || name.starts_with(L"LPT")) &&
           name[3] >= L'1' && name[3] <= L'9';
}

std::filesystem::path PathFromUtf8(std::string_view text)
{
    // The char8_t string makes path decode the bytes as UTF-8; from a plain std::string it would
    // use the system's code page.
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string Utf8FromPath(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

InputFile::InputFile(const std::filesystem::path& path)
{
    // Sharing everything matches what a POSIX descriptor allows.
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)  // a folder gives ERROR_ACCESS_DENIED here
        throw SystemError(static_cast<int>(::GetLastError()));
    handle_ = reinterpret_cast<std::intptr_t>(file);
    // Pipes and consoles have other types. For them, and when the size cannot be read, size_ stays
    // 0.
    regular_ = ::GetFileType(file) == FILE_TYPE_DISK;
    LARGE_INTEGER size{};
    if (regular_ && ::GetFileSizeEx(file, &size))
        size_ = static_cast<std::uint64_t>(size.QuadPart);
}

// The constructor throws when the open fails and copying is deleted, so there is one open handle
// here, closed once.
InputFile::~InputFile() { ::CloseHandle(HandleOf(handle_)); }

std::size_t InputFile::Read(std::span<std::uint8_t> out)
{
    std::size_t done = 0;
    while (done < out.size()) {
        DWORD got = 0;
        // Without an OVERLAPPED the system reads at the handle's own position and advances it, so
        // each round goes on where the last one stopped.
        if (!::ReadFile(HandleOf(handle_), out.data() + done, ChunkOf(out.size() - done), &got,
                        nullptr))
            throw SystemError(static_cast<int>(::GetLastError()));
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

std::size_t InputFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out)
{
    std::size_t done = 0;
    while (done < out.size()) {
        const std::uint64_t at = offset + done;
        OVERLAPPED position{};
        // The 64-bit offset travels as two halves: 0x123456789 gives Offset 0x23456789 and
        // OffsetHigh 1. It is worked out anew each round, since a short read moves the place to go
        // on from.
        position.Offset = static_cast<DWORD>(at & 0xffffffffu);
        position.OffsetHigh = static_cast<DWORD>(at >> 32);
        DWORD got = 0;
        if (!::ReadFile(HandleOf(handle_), out.data() + done, ChunkOf(out.size() - done), &got,
                        &position)) {
            const DWORD error = ::GetLastError();
            // With an explicit offset, a read starting at or past the end fails with this error
            // instead of succeeding with 0 bytes; both mean the end, and the bytes read so far are
            // returned.
            if (error == ERROR_HANDLE_EOF)
                break;
            throw SystemError(static_cast<int>(error));
        }
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

}  // namespace tamvero::platform
