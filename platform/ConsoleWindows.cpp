/*
 * Gives the program's output a stream over a Windows standard handle, deciding once, at
 * construction, between UTF-16 for a console and plain bytes for anything else. Text collects in a
 * 4096-byte buffer; a full buffer, a flush or destruction runs Drain, which writes it out and
 * moves an unfinished UTF-8 sequence to the front. The two streams share no state: each has its
 * own buffer, built on first use.
 */
#include "Console.h"

#include <streambuf>
#include <string>
#include <windows.h>

namespace tamvero::platform {

namespace {

// Writes to one of the process's standard handles, bypassing the C runtime's
// text mode (which would turn "\n" into "\r\n").
class StandardBuffer : public std::streambuf {
public:
    explicit StandardBuffer(DWORD which)
        : handle_(::GetStdHandle(which))
    {
        DWORD mode = 0;
        // GetConsoleMode succeeds only for a console, so a file or a pipe fails here and gets the
        // bytes unchanged.
        console_ = handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE &&
                   ::GetConsoleMode(handle_, &mode) != 0;
        setp(buffer_, buffer_ + sizeof buffer_);
    }
    StandardBuffer(const StandardBuffer&) = delete;
    StandardBuffer& operator=(const StandardBuffer&) = delete;
    ~StandardBuffer() override { Drain(true); }

protected:
    int_type overflow(int_type c) override
    {
        Drain(false);
        if (pptr() == epptr())
            return traits_type::eof();
        // An eof argument asks only for the drain; there is then no character to store.
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return Drain(false) ? 0 : -1; }

private:
    // Writes what is buffered; a console keeps back a sequence cut by the
    // buffer's end until its last bytes arrive, unless everything must go.
    bool Drain(bool everything)
    {
        const std::string_view pending(pbase(), static_cast<std::size_t>(pptr() - pbase()));
        const std::size_t ready =
            console_ && !everything ? CompleteUtf8Length(pending) : pending.size();
        const bool written = console_ ? WriteConsole(pending.substr(0, ready))
                                      : WriteBytes(pending.substr(0, ready));
        // Copied out first, because the rest lies in the buffer it is about to be written back to.
        // If a full buffer ends in E2 82, the first two bytes of a three-byte sequence, 4094 bytes
        // go out and these two move to the front.
        const std::string rest(pending.substr(ready));
        setp(buffer_, buffer_ + sizeof buffer_);
        rest.copy(buffer_, rest.size());
        pbump(static_cast<int>(rest.size()));
        return written;
    }

    bool WriteBytes(std::string_view bytes) const
    {
        while (!bytes.empty()) {
            DWORD done = 0;
            if (!::WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &done,
                             nullptr) ||
                done == 0)
                return false;
            bytes.remove_prefix(done);
        }
        return true;
    }

    bool WriteConsole(std::string_view text) const
    {
        if (text.empty())
            return true;
        const int size = static_cast<int>(text.size());
        // The first call only measures, in UTF-16 units; the second converts into a string of that
        // size.
        const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
        std::wstring wide(static_cast<std::size_t>(length), L'\0');
        ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
        std::wstring_view left(wide);
        while (!left.empty()) {
            DWORD done = 0;
            if (!::WriteConsoleW(handle_, left.data(), static_cast<DWORD>(left.size()), &done,
                                 nullptr) ||
                done == 0)
                return false;
            left.remove_prefix(done);
        }
        return true;
    }

    HANDLE handle_;
    bool console_ = false;
    char buffer_[4096];
};

}  // namespace

std::ostream& StandardOutput()
{
    // Declared before the stream that points to it, so it is destroyed after it; its destructor
    // then writes what is left.
    static StandardBuffer buffer(STD_OUTPUT_HANDLE);
    static std::ostream stream(&buffer);
    return stream;
}

std::ostream& StandardError()
{
    static StandardBuffer buffer(STD_ERROR_HANDLE);
    static std::ostream stream(&buffer);
    stream.setf(std::ios::unitbuf);  // as std::cerr: each message at once
    return stream;
}

}  // namespace tamvero::platform
