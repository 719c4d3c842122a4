#include "Decoders.h"

namespace tamvero {

// Not written yet: a file of this format is refused like an unknown one.
void DecodeJpeg(DecodeInput& input, RowSink& sink)
{
    (void)sink;
    input.NotAPicture();
}

}  // namespace tamvero
