#pragma once
// Replacing a file without ever leaving a damaged one: the bytes go to a new
// file in the target's folder, which is flushed and then renamed over the
// target. Throws IoError; on failure the old file is untouched and no
// temporary file is left behind.

#include <cstdint>
#include <span>
#include <string>

namespace tamvero {

// Writes `bytes` as the whole content of `fileName`. An existing target keeps
// its permission bits; a symbolic link keeps pointing at the file it names,
// which is the one replaced. When the folder refuses new files but the target
// itself is writable, the target is rewritten in place instead.
void WriteFileReplacing(const std::string& fileName, std::span<const std::uint8_t> bytes);

}  // namespace tamvero
