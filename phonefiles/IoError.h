#pragma once
// A failed file operation: the message the editor shows and the system's
// error number behind it (0 when there is none, as for a short write).

#include <stdexcept>
#include <string>

namespace tamvero {

class IoError : public std::runtime_error {
public:
    IoError(const std::string& message, int errorNumber)
        : std::runtime_error(message),
          errorNumber_(errorNumber)
    {
    }
    int errorNumber() const { return errorNumber_; }

private:
    int errorNumber_;
};

// The editor's text for a system error number.
std::string IoErrorMessage(int errorNumber);

}  // namespace tamvero
