// Stand-ins for the decoder module, for the loader's tests, one per
// FAKE_MODULE: 1 a module of another version, 2 of another table layout,
// 3 of this build whose JPEG decoder runs out of memory.
#include "DecoderModule.h"
#include "TamveroVersion.h"

namespace {

int OutOfMemory(const tamvero::DecodeCallbacks*) { return tamvero::kDecodeNoMemory; }

const tamvero::ModuleDecoder kDecoders[] = {{"JPEG", OutOfMemory}};

const tamvero::DecoderModuleTable kTable = {
    FAKE_MODULE == 2 ? tamvero::kDecoderModuleAbi + 1 : tamvero::kDecoderModuleAbi,
    FAKE_MODULE == 1 ? "0.0.0-another" : TAMVERO_VERSION, 1, kDecoders};

}  // namespace

extern "C" __attribute__((visibility("default"))) const tamvero::DecoderModuleTable*
tamvero_decoder_module()
{
    return &kTable;
}
