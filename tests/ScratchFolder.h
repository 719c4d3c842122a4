#pragma once
// A test's own empty folder under the system's temporary folder, removed
// afterwards, and files in it read and written through the standard
// library's binary streams, never through the code under test.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace scratch {

using Bytes = std::vector<std::uint8_t>;

inline Bytes ReadRaw(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void WriteRaw(const std::filesystem::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// The running test's name as one file name: a parameterised test's name
// ("Name/0") has a slash, which would make a folder in a folder and leave
// the outer one behind.
inline std::string TestName()
{
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name)
        if (c == '/')
            c = '-';
    return name;
}

class ScratchFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = std::filesystem::temp_directory_path() /
                  (std::string("tamvero-test-") + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::filesystem::path folder_;
};

}  // namespace scratch
