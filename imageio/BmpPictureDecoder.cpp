#include "Decoders.h"

namespace tamvero {

// Not written yet: a BMP with picture options is refused like an unknown format.
void DecodeBmpPicture(DecodeInput& input, RowSink& sink)
{
    (void)sink;
    input.NotAPicture();
}

}  // namespace tamvero
