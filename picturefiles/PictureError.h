#pragma once
// The one error every picture reader throws, whatever the format.

#include "Messages.h"

namespace tamvero {

// A failed load: its fault and, in what(), the editor's message without its
// final full stop.
class PictureError : public Error {
public:
    using Error::Error;
};

}  // namespace tamvero
