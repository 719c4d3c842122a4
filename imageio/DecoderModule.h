#pragma once
// The seam between imageio and the decoders on third-party libraries
// (libpng, libjpeg-turbo, giflib, libwebp, libtiff). Where the build makes
// them a module of their own (TAMVERO_DECODER_MODULE, Linux), imageio opens
// it with dlopen the first time such a picture is decoded or the formats
// are listed, so that a BMP, a phone file or the program's start never map
// those libraries; elsewhere they are linked in and the same table is
// built in. The module and the program come from one build: the entry
// checks that by kDecoderModuleAbi and the version.

#include "Decoders.h"

#include <cstdint>

namespace tamvero {

// Changes whenever DecodeInput, RowSink or this table change shape.
inline constexpr std::uint32_t kDecoderModuleAbi = 1;

struct ModuleDecoder {
    const char* name;  // PictureFormatInfo::name: "PNG", "JPEG", ...
    void (*decode)(DecodeInput&, RowSink&);
};

struct DecoderModuleTable {
    std::uint32_t abi;    // kDecoderModuleAbi
    const char* version;  // TAMVERO_VERSION
    std::uint32_t count;
    const ModuleDecoder* decoders;
};

// The module's one exported function.
inline constexpr const char* kDecoderModuleEntry = "tamvero_decoder_module";
using DecoderModuleEntry = const DecoderModuleTable* (*)();

// The decoders of the module, whether built in or loaded. Never throws;
// when the module cannot be loaded, null and the reason in `why` (the
// loader's own words, naming the file).
const DecoderModuleTable* LibraryDecoders(const char** why);

}  // namespace tamvero
