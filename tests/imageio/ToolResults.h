#pragma once
// The independent tools (cjpeg, djpeg, cwebp, dwebp, ImageMagick, tiffset)
// as the codec tests run them, on Linux and under wine alike. The Windows
// build cannot run Linux programs, so a Linux run of the same tests keeps
// each command's results, and the Windows run takes them from there:
//   TAMVERO_TOOL_RESULTS_KEEP=FOLDER  run the tools and keep their results
//   TAMVERO_TOOL_RESULTS=FOLDER       run nothing: copy the kept results
// A result is found by the command (the test's scratch folder written "@")
// and the bytes of every file of that folder it names that exists before
// it runs; what it writes or changes there is kept. So the Windows test
// reads exactly the tool's bytes for exactly its own inputs, and a missing
// result fails the test (it never skips).

#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace toolresults {

namespace fs = std::filesystem;

// The running test's scratch folder, the folder its commands name.
inline fs::path& ScratchFolder()
{
    static fs::path folder;
    return folder;
}

inline std::optional<fs::path> FolderFrom(const char* variable)
{
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0')
        return std::nullopt;
    return fs::path(value);
}

inline std::optional<fs::path> KeptResults() { return FolderFrom("TAMVERO_TOOL_RESULTS"); }
inline std::optional<fs::path> KeepInto() { return FolderFrom("TAMVERO_TOOL_RESULTS_KEEP"); }

// The command with the scratch folder as "@", and the names of that
// folder's files it mentions ("@/name" up to a blank, a quote or
// ImageMagick's frame index "[0]").
struct Command {
    std::string text;
    std::vector<std::string> names;
};

inline Command Normalised(const std::string& command)
{
    std::string folder = ScratchFolder().string();
    Command result;
    std::string& text = result.text;
    for (std::size_t at = 0; at < command.size();) {
        if (!folder.empty() && command.compare(at, folder.size(), folder) == 0 &&
            at + folder.size() < command.size() &&
            (command[at + folder.size()] == '/' || command[at + folder.size()] == '\\')) {
            text += "@/";
            at += folder.size() + 1;
            std::string name;
            while (at < command.size() && command[at] != ' ' && command[at] != '\'' &&
                   command[at] != '"' && command[at] != '[')
                name += command[at++];
            text += name;
            result.names.push_back(name);
        } else {
            text += command[at++];
        }
    }
    return result;
}

// FNV-1a, 64 bits: a name for the folder of one command's results.
class Digest {
public:
    void Add(const std::string& bytes) { Add(bytes.data(), bytes.size()); }
    void Add(const void* data, std::size_t size)
    {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            hash_ ^= bytes[i];
            hash_ *= 1099511628211ULL;
        }
        const unsigned char end = 0xFF;  // "ab" + "c" is not "a" + "bc"
        hash_ = (hash_ ^ end) * 1099511628211ULL;
    }
    std::string Hex() const
    {
        static const char digits[] = "0123456789abcdef";
        std::string hex;
        for (int shift = 60; shift >= 0; shift -= 4)
            hex += digits[(hash_ >> shift) & 0xF];
        return hex;
    }

private:
    std::uint64_t hash_ = 14695981039346656037ULL;
};

// The named files that exist now, with their bytes.
inline std::map<std::string, scratch::Bytes> Existing(const Command& command)
{
    std::map<std::string, scratch::Bytes> files;
    for (const std::string& name : command.names) {
        const fs::path path = ScratchFolder() / name;
        if (fs::is_regular_file(path))
            files[name] = scratch::ReadRaw(path);
    }
    return files;
}

inline std::string Key(const Command& command, const std::map<std::string, scratch::Bytes>& inputs)
{
    Digest digest;
    digest.Add(command.text);
    for (const auto& [name, bytes] : inputs) {
        digest.Add(name);
        digest.Add(bytes.data(), bytes.size());
    }
    return digest.Hex();
}

inline bool HaveTool(const std::string& tool)
{
    if (KeptResults())
        return true;  // whether it ran is the kept results' matter
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a tool's command line (or takes its kept results) and gives its
// status as std::system does; fails the test when no result was kept.
inline int Run(const std::string& command)
{
    const Command normalised = Normalised(command);
    const auto inputs = Existing(normalised);
    if (const auto kept = KeptResults()) {
        const fs::path results = *kept / Key(normalised, inputs);
        if (!fs::is_directory(results / "files")) {
            ADD_FAILURE()
                << "no kept result of `" << normalised.text << "` for these inputs in " << *kept
                << " (a Linux run of this test with TAMVERO_TOOL_RESULTS_KEEP keeps them)";
            return -1;
        }
        for (const auto& entry : fs::directory_iterator(results / "files"))
            fs::copy_file(entry.path(), ScratchFolder() / entry.path().filename(),
                          fs::copy_options::overwrite_existing);
        const scratch::Bytes status = scratch::ReadRaw(results / "status.txt");
        return std::stoi(std::string(status.begin(), status.end()));
    }
    const int status = std::system((command + " 2>/dev/null").c_str());
    if (const auto keep = KeepInto()) {
        const fs::path results = *keep / Key(normalised, inputs);
        fs::remove_all(results);
        fs::create_directories(results / "files");
        for (const auto& [name, bytes] : Existing(normalised)) {
            const auto before = inputs.find(name);
            if (before == inputs.end() || before->second != bytes)
                scratch::WriteRaw(results / "files" / name, bytes);
        }
        const std::string text = normalised.text + "\n";
        scratch::WriteRaw(results / "command.txt", scratch::Bytes(text.begin(), text.end()));
        const std::string number = std::to_string(status);
        scratch::WriteRaw(results / "status.txt", scratch::Bytes(number.begin(), number.end()));
    }
    return status;
}

// Runs a command that must succeed.
inline void Shell(const std::string& command) { ASSERT_EQ(Run(command), 0) << command; }

}  // namespace toolresults
