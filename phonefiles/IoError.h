#pragma once
// A failed file operation: its fault (a system error, a file that cannot be
// opened, a file of none of the handset's layouts), the system's error number
// behind it (0 when there is none, as for a short write) and, in what(), the
// editor's message without its final full stop.

#include "Messages.h"

namespace tamvero {

class IoError : public Error {
public:
    using Error::Error;
};

}  // namespace tamvero
