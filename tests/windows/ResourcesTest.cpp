// The programs' resources as Windows reads them from the files: each carries
// a version whose strings and numbers are project(VERSION)'s, a manifest
// asking for UTF-8, per-monitor DPI, Windows 10 and 11 and common controls 6,
// and the editor an icon with the sizes Explorer and the taskbar pick.
#include "TamveroVersion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>
#include <windows.h>

namespace {

// Each row drives both parameterised tests: the path says which built executable to inspect, the
// description is the text its version resource must hold, and the name labels the test. The
// version test copies its resource into a buffer, while the manifest and icon tests map the
// executable as data and must read what they need before unloading it.
struct Program {
    const char* name;
    const wchar_t* path;
    const wchar_t* description;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in Program's namespace;
// failures then show the name, not the struct's bytes.
void PrintTo(const Program& p, std::ostream* out) { *out << p.name; }

// Widens char by char, which is right only for ASCII such as a dotted version.
std::wstring Widen(const char* text) { return std::wstring(text, text + std::strlen(text)); }

std::wstring VersionString(const std::vector<char>& info, const wchar_t* key)
{
    void* value = nullptr;
    UINT length = 0;
    // The block is named by language and code page in hex; strings stored under another pair are
    // not found and come back as "".
    const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + key;
    if (!::VerQueryValueW(info.data(), path.c_str(), &value, &length) || length == 0)
        return L"";
    // The value points into info, so it is copied out, up to its terminating null.
    return std::wstring(static_cast<const wchar_t*>(value));
}

class ResourcesTest : public ::testing::TestWithParam<Program> {};

TEST_P(ResourcesTest, VersionNamesTheProductAndProjectVersion)
{
    const wchar_t* path = GetParam().path;
    const DWORD size = ::GetFileVersionInfoSizeW(path, nullptr);
    ASSERT_GT(size, 0u) << "no version resource";
    std::vector<char> info(size);
    ASSERT_TRUE(::GetFileVersionInfoW(path, 0, size, info.data()));
    EXPECT_EQ(VersionString(info, L"ProductName"), L"Tamvero for LG B1300");
    EXPECT_EQ(VersionString(info, L"FileDescription"), GetParam().description);
    EXPECT_EQ(VersionString(info, L"ProductVersion"), Widen(TAMVERO_VERSION));
    EXPECT_EQ(VersionString(info, L"FileVersion"), Widen(TAMVERO_VERSION));
    EXPECT_NE(VersionString(info, L"LegalCopyright").find(L"The Tamvero developers"),
              std::wstring::npos);

    // The numbers are the version text's by the rule README states (its
    // cases: VersionNumbersTest.cmake), the same for file and product.
    void* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(::VerQueryValueW(info.data(), L"\\", &fixed, &length));
    const auto* numbers = static_cast<const VS_FIXEDFILEINFO*>(fixed);
    const auto quad = [](DWORD high, DWORD low) {
        return std::to_string(HIWORD(high)) + "." + std::to_string(LOWORD(high)) + "." +
               std::to_string(HIWORD(low)) + "." + std::to_string(LOWORD(low));
    };
    EXPECT_EQ(quad(numbers->dwFileVersionMS, numbers->dwFileVersionLS), TAMVERO_VERSION_NUMBERS);
    EXPECT_EQ(quad(numbers->dwProductVersionMS, numbers->dwProductVersionLS),
              TAMVERO_VERSION_NUMBERS);
}

TEST_P(ResourcesTest, ManifestAsksForUtf8DpiAwarenessAndTheNewControls)
{
    HMODULE module = ::LoadLibraryExW(GetParam().path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_NE(found, nullptr) << "no manifest";
    const auto* data = static_cast<const char*>(::LockResource(::LoadResource(module, found)));
    const std::string manifest(data, ::SizeofResource(module, found));
    ::FreeLibrary(module);
    for (const char* part :
         {">UTF-8</activeCodePage>", ">PerMonitorV2</dpiAwareness>",
          "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>",
          "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"", "level=\"asInvoker\""})
        EXPECT_NE(manifest.find(part), std::string::npos) << part;
}

INSTANTIATE_TEST_SUITE_P(Programs, ResourcesTest,
                         ::testing::Values(Program{"editor", L"" TAMVERO_EDITOR_EXE,
                                                   L"Tamvero for LG B1300, picture editor"},
                                           Program{"converter", L"" TAMVERO_CONVERTER_EXE,
                                                   L"Tamvero for LG B1300, picture converter"}),
                         [](const ::testing::TestParamInfo<Program>& row) {
                             return std::string(row.param.name);
                         });

// The icon group lists each image with its size; 0 stands for 256.
TEST(EditorIconTest, HasTheSizesWindowsPicks)
{
#pragma pack(push, 2)
    struct GroupEntry {
        BYTE width, height, colours, reserved;
        WORD planes, bits;
        DWORD bytes;
        WORD id;
    };
    struct GroupHeader {
        WORD reserved, type, count;
    };
#pragma pack(pop)
    HMODULE module = ::LoadLibraryExW(L"" TAMVERO_EDITOR_EXE, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    HRSRC found = ::FindResourceW(module, L"IDI_ICON1", MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
    ASSERT_NE(found, nullptr);
    const auto* header =
        static_cast<const GroupHeader*>(::LockResource(::LoadResource(module, found)));
    const auto* entries = reinterpret_cast<const GroupEntry*>(header + 1);
    std::set<int> sizes;
    for (WORD i = 0; i < header->count; ++i) {
        EXPECT_EQ(entries[i].width, entries[i].height);
        sizes.insert(entries[i].width == 0 ? 256 : entries[i].width);
    }
    ::FreeLibrary(module);
    for (int size : {16, 24, 32, 48, 256})
        EXPECT_TRUE(sizes.count(size)) << size << " px";
}

}  // namespace
