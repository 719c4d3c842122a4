#include "Console.h"

namespace tamvero::platform {

std::size_t CompleteUtf8Length(std::string_view text)
{
    // Look back over at most three continuation bytes for the sequence's lead.
    std::size_t back = 0;
    while (back < 3 && back < text.size() &&
           (static_cast<unsigned char>(text[text.size() - 1 - back]) & 0xC0) == 0x80)
        ++back;
    if (back == text.size())
        return text.size();
    const auto lead = static_cast<unsigned char>(text[text.size() - 1 - back]);
    std::size_t length = 1;
    if ((lead & 0xE0) == 0xC0)
        length = 2;
    else if ((lead & 0xF0) == 0xE0)
        length = 3;
    else if ((lead & 0xF8) == 0xF0)
        length = 4;
    return back + 1 < length ? text.size() - 1 - back : text.size();
}

}  // namespace tamvero::platform
