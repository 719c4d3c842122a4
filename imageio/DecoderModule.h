#pragma once
// The seam between imageio and the decoders on third-party libraries
// (libpng, libjpeg-turbo, giflib, libwebp, libtiff). Where the build makes
// them a module of their own (TAMVERO_DECODER_MODULE, Linux), imageio opens
// it with dlopen the first time such a picture is decoded or the formats
// are listed, so that a BMP, a phone file or the program's start never map
// those libraries; elsewhere they are linked in and the same table is
// built in.
//
// Only plain data and function pointers cross: no exception and no C++
// object. Each side may so have a C++ runtime of its own (the converter
// links its own in; the module uses the system's). A callback that fails
// keeps its exception on the program's side and returns false; the module
// then unwinds its own frames and its decode returns kDecodeStopped, and
// the program throws what it kept.
//
// The module and the program come from one build: the entry checks that by
// kDecoderModuleAbi and the version.

#include "RowSink.h"

#include <cstddef>
#include <cstdint>

namespace tamvero {

// Changes whenever this file's structures change, or the Fault codes that
// cross it.
inline constexpr std::uint32_t kDecoderModuleAbi = 5;

// The file being decoded and the receiver of its rows, for one decoding.
struct DecodeCallbacks {
    void* context;
    const char* fileName;  // UTF-8
    std::uint64_t size;    // of the file, in bytes
    // Bytes at an offset into out; *got is fewer than length only at the end.
    bool (*readAt)(void* context, std::uint64_t offset, std::uint8_t* out, std::size_t length,
                   std::size_t* got);
    bool (*progress)(void* context, double done);  // also where cancelling is seen
    bool (*checkCancel)(void* context);
    // The decoder's verdict (Fault::PictureCutShort, PictureDamaged,
    // PictureFormatUnknown, PictureTooLarge or PictureTooMuchMemory):
    // always false.
    bool (*fail)(void* context, int fault);
    // A picture of a kind not read (UnsupportedPicture): always false.
    bool (*unsupported)(void* context, int kind);
    bool (*checkSize)(void* context, int width, int height);
    // RowSink's calls.
    bool (*maxReduction)(void* context, const PictureInfo* info, int* reduction);
    bool (*begin)(void* context, const PictureInfo* info, int reduction);
    bool (*wantsRow)(void* context, int y);  // cannot fail
    bool (*row)(void* context, int y, const std::uint8_t* pixels);
    bool (*pixels)(void* context, int y, int x, int step, int count, const std::uint8_t* pixels);
    bool (*sameRows)(void* context, int begin, int end, const std::uint8_t* row);
};

// What a module decoder's decode returns.
enum DecodeOutcome : int {
    kDecodeDone = 0,      // every row delivered (the program still checks that)
    kDecodeStopped = 1,   // a callback failed; the program holds the reason
    kDecodeNoMemory = 2,  // an allocation of the decoder failed
    kDecodeFailed = 3,    // anything else the decoder threw: a damaged file
};

struct ModuleDecoder {
    const char* name;  // PictureFormatInfo::name: "PNG", "JPEG", ...
    int (*decode)(const DecodeCallbacks* callbacks);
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
