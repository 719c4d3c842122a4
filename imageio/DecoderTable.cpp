// The table of the decoders on third-party libraries: the module's entry
// where they are a module, the built-in table elsewhere.
#include "DecoderModule.h"

#include "TamveroVersion.h"

namespace tamvero {

namespace {

constexpr ModuleDecoder kDecoders[] = {
    {"PNG", DecodePng},   {"JPEG", DecodeJpeg}, {"GIF", DecodeGif},
#ifdef TAMVERO_HAVE_WEBP
    {"WebP", DecodeWebp},
#endif
#ifdef TAMVERO_HAVE_TIFF
    {"TIFF", DecodeTiff},
#endif
};

constexpr DecoderModuleTable kTable = {kDecoderModuleAbi, TAMVERO_VERSION,
                                       sizeof kDecoders / sizeof kDecoders[0], kDecoders};

}  // namespace

#ifdef TAMVERO_DECODER_MODULE
extern "C" __attribute__((visibility("default"))) const DecoderModuleTable* tamvero_decoder_module()
{
    return &kTable;
}
#else
const DecoderModuleTable* LibraryDecoders(const char** why)
{
    if (why)
        *why = nullptr;
    return &kTable;
}
#endif

}  // namespace tamvero
