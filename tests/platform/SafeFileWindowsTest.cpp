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

std::string Message(const std::string& fileName)
{
    try {
        platform::WriteFileReplacing(fileName, kNew);
    } catch (const platform::SystemError& e) {
        return IoErrorMessage(e.number());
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

}  // namespace
