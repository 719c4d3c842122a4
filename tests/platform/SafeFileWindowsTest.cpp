// Saving on Windows: the old file is replaced whole (ReplaceFileW) and keeps
// its attributes, a new one is moved into place, refusals give the editor's
// messages for Windows' own error codes, and no temporary file is left.
#include "Messages.h"
#include "SafeFile.h"

#include "../ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <windows.h>

using namespace tamvero;
namespace fs = std::filesystem;

namespace {

const std::vector<std::uint8_t> kNew(263, 0x5A);
const std::string kOld = "the user's old file, which must survive a failed save";

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

bool RunsUnderWine()
{
    return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

class SafeFileWindowsTest : public scratch::ScratchFolderTest {
protected:
    std::vector<fs::path> Entries() const
    {
        std::vector<fs::path> names;
        for (const auto& entry : fs::directory_iterator(folder_))
            names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string Utf8(const fs::path& path) const
    {
        const std::u8string text = path.u8string();
        return std::string(text.begin(), text.end());
    }
    void WriteOld(const fs::path& path) const { std::ofstream(path, std::ios::binary) << kOld; }
};

std::string Message(const std::string& fileName, bool naming = false)
{
    try {
        platform::WriteFileReplacing(fileName, kNew);
    } catch (const platform::SystemError& e) {
        return IoErrorMessage(e.number(), naming ? fileName : std::string());
    }
    return "";
}

TEST_F(SafeFileWindowsTest, ReplacesTheWholeFileKeepsItsAttributesAndLeavesNoTemporary)
{
    const fs::path target = folder_ / L"\u043E\u0431\u043E\u0438.bin";  // a Cyrillic name
    WriteOld(target);
    ASSERT_TRUE(::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(Message(Utf8(target)), "");
    EXPECT_EQ(ReadText(target), std::string(kNew.begin(), kNew.end()));
    // ReplaceFileW carries the old file's attributes over on Windows; wine's
    // renames the new file and drops them.
    if (!RunsUnderWine()) {
        EXPECT_NE(::GetFileAttributesW(target.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
    }
    EXPECT_EQ(Entries(), std::vector<fs::path>{target.filename()});
}

TEST_F(SafeFileWindowsTest, NewFileWithBackslashesIsMovedIntoPlace)
{
    const std::string name = Utf8(folder_) + "\\new.bin";
    EXPECT_EQ(Message(name), "");
    EXPECT_EQ(ReadText(folder_ / "new.bin"), std::string(kNew.begin(), kNew.end()));
    EXPECT_EQ(Entries(), std::vector<fs::path>{"new.bin"});
}

// The second save of a bare name (as in "tamvero-convert screen a.bmp
// r.scr") replaces an existing file: the path that ReplaceFileW is given.
TEST_F(SafeFileWindowsTest, BareRelativeNameSavesTwice)
{
    const fs::path before = fs::current_path();
    fs::current_path(folder_);
    const std::string first = Message("r.scr");
    std::ofstream(folder_ / "r.scr", std::ios::binary | std::ios::app) << "tail";
    const std::string second = Message("r.scr");
    const std::string third = Message(".\\r.scr");
    fs::current_path(before);
    EXPECT_EQ(first, "");
    EXPECT_EQ(second, "");
    EXPECT_EQ(third, "");
    EXPECT_EQ(ReadText(folder_ / "r.scr"), std::string(kNew.begin(), kNew.end()));
    EXPECT_EQ(Entries(), std::vector<fs::path>{"r.scr"});
}

TEST_F(SafeFileWindowsTest, RefusalsLeaveTheOldFileAndNoTemporary)
{
    const fs::path readOnly = folder_ / "read-only.bin";
    WriteOld(readOnly);
    ASSERT_TRUE(::SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(Message(Utf8(readOnly)), "File access denied");
    EXPECT_EQ(ReadText(readOnly), kOld);
    ::SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);

    fs::create_directory(folder_ / "folder");
    EXPECT_EQ(Message(Utf8(folder_ / "folder")), "File access denied");
    EXPECT_EQ(Message(Utf8(folder_ / "missing" / "x.bin")), "Invalid filename");
    EXPECT_EQ(Message(""), "Invalid filename");
    EXPECT_EQ(Message(Utf8(folder_) + "\\bad|name.bin"), "Invalid filename");
    EXPECT_EQ(Entries(), (std::vector<fs::path>{"folder", "read-only.bin"}));
}

// Windows opens a device for these names, in any folder and with any
// extension: a save to NUL would seem to succeed. They are refused with the
// name's last part; names that only look like them are files.
TEST_F(SafeFileWindowsTest, DeviceNamesAreRefusedInPlainWords)
{
    for (const char* device : {"CON", "nul", "Aux.scr", "PRN.bmp", "COM1.bin", "com9", "LPT1",
                               "lpt9.txt", "con.tar.gz", "NUL .scr"}) {
        SCOPED_TRACE(device);
        const std::string inFolder = Utf8(folder_) + "\\" + device;
        EXPECT_EQ(Message(inFolder, true),
                  std::string(device) + " is a device name on Windows and cannot be a file");
        EXPECT_EQ(Message(device, true),
                  std::string(device) + " is a device name on Windows and cannot be a file");
    }
    EXPECT_EQ(Message("NUL"), "The name is a device name on Windows and cannot be a file");
    EXPECT_TRUE(Entries().empty());
    const std::vector<fs::path> files = {"COM0.bin", "COM10", "CONSOLE.scr", "LPT",
                                         "my.nul",   "nul_",  "xaux.bin"};
    for (const fs::path& file : files)
        EXPECT_EQ(Message(Utf8(folder_ / file)), "") << file;
    EXPECT_EQ(Entries(), files);
}

// A file another program holds open without sharing it: "in use", and the
// old bytes are still there once it is closed.
TEST_F(SafeFileWindowsTest, FileHeldOpenByAnotherProgramIsInUse)
{
    const fs::path target = folder_ / "held.scr";
    WriteOld(target);
    for (const DWORD sharing : {DWORD{0}, DWORD{FILE_SHARE_READ}}) {
        SCOPED_TRACE(sharing);
        const HANDLE held = ::CreateFileW(target.c_str(), GENERIC_READ, sharing, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        EXPECT_EQ(Message(Utf8(target)), "The file is in use");
        ::CloseHandle(held);
        EXPECT_EQ(ReadText(target), kOld);
        // Ours is removed; wine's ReplaceFileW leaves a file of its own
        // (rfNNNN.tmp) when it fails, which Windows' does not.
        std::vector<fs::path> left = Entries();
        if (RunsUnderWine())
            std::erase_if(left, [](const fs::path& name) {
                const std::wstring text = name.wstring();
                return text.starts_with(L"rf") && text.ends_with(L".tmp");
            });
        EXPECT_EQ(left, std::vector<fs::path>{"held.scr"});
    }
}

}  // namespace
