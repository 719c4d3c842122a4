#pragma once
// The program's standard output and error, for text in UTF-8. A Windows
// console shows bytes in its own code page, which garbles every name outside
// ASCII: there the text goes out as UTF-16 through WriteConsoleW. Redirected
// to a file or a pipe, and on POSIX, the UTF-8 bytes go out unchanged (no
// line ends are rewritten), the same bytes on both systems.

#include <cstddef>
#include <ostream>
#include <string_view>

namespace tamvero::platform {

std::ostream& StandardOutput();
std::ostream& StandardError();

// The length of the longest start of text that does not end inside a UTF-8
// sequence: what can be converted now, the rest waiting for its next bytes.
// A byte that cannot start or continue a sequence counts as complete.
std::size_t CompleteUtf8Length(std::string_view text);

}  // namespace tamvero::platform
