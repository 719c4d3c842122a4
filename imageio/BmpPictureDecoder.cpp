// BMP through our own reader, whose faults are worded here as every
// picture format's.
#include "BmpReader.h"
#include "Decoders.h"

namespace tamvero {

void DecodeBmp(DecodeInput& input, RowSink& sink)
{
    try {
        ReadBmpPicture(input.FileName(), sink, [&input](double done) { input.Progress(done); });
    } catch (const PictureError& e) {
        if (e.fault() == Fault::StreamReadError)
            input.CutShort();
        if (e.fault() == Fault::BitmapNotValid)
            input.Damaged();
        throw;
    }
}

}  // namespace tamvero
