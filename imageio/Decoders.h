#pragma once
// The decoders, one per format, for PictureDecoder.cpp's table. Each reads
// the whole file through `input` and pushes the picture into `sink` (see
// PictureDecoder.h for the calls and their order).

#include "DecodeInput.h"
#include "RowSink.h"

#include <cstdint>
#include <span>

namespace tamvero {

void DecodePng(DecodeInput& input, RowSink& sink);
void DecodeJpeg(DecodeInput& input, RowSink& sink);
void DecodeGif(DecodeInput& input, RowSink& sink);
void DecodeBmp(DecodeInput& input, RowSink& sink);
#ifdef TAMVERO_HAVE_WEBP
void DecodeWebp(DecodeInput& input, RowSink& sink);
#endif
#ifdef TAMVERO_HAVE_TIFF
void DecodeTiff(DecodeInput& input, RowSink& sink);
#endif

}  // namespace tamvero
