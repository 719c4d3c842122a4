// The table of the decoders on third-party libraries (DecoderModule.h): the
// module's entry where they are a module, the built-in table elsewhere.
// Each decoder runs on the callbacks through a DecodeInput and a RowSink of
// this side, which turn a failed callback into Stop, an exception that
// never leaves this file.
#include "DecoderModule.h"

#include "Decoders.h"
#include "TamveroVersion.h"

#include <new>
#include <string>

namespace tamvero {

namespace {

// Carries no data, since the reason for the failure stays with the program. Thrown by the two
// adapters below and caught in Run, it unwinds the decoder's frames in between, so their
// destructors run.
struct Stop {};

class CallbackInput final : public DecodeInput {
public:
    explicit CallbackInput(const DecodeCallbacks& callbacks)
        : callbacks_(callbacks),
          fileName_(callbacks.fileName)
    {
    }

    const std::string& FileName() const override { return fileName_; }
    std::uint64_t Size() const override { return callbacks_.size; }
    // Successive reads continue where the last one ended because ReadAt moves position_.
    std::size_t Read(std::span<std::uint8_t> out) override { return ReadAt(position_, out); }
    std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) override
    {
        std::size_t got = 0;
        // An empty span skips the callback and leaves got at 0, but the position still moves to
        // offset.
        if (!out.empty() &&
            !callbacks_.readAt(callbacks_.context, offset, out.data(), out.size(), &got))
            throw Stop{};
        // Counts what arrived, not what was asked: 16 bytes wanted at offset 90 of a 100-byte file
        // give got = 10 and position 100.
        position_ = offset + got;
        return got;
    }
    std::uint64_t Position() const override { return position_; }
    void CheckSize(int width, int height) const override
    {
        Check(callbacks_.checkSize(callbacks_.context, width, height));
    }
    void Progress(double done) override { Check(callbacks_.progress(callbacks_.context, done)); }
    void CheckCancel() const override { Check(callbacks_.checkCancel(callbacks_.context)); }

protected:
    void Fail(Fault fault) const override
    {
        callbacks_.fail(callbacks_.context, static_cast<int>(fault));
        throw Stop{};
    }
    void FailUnsupported(UnsupportedPicture kind) const override
    {
        callbacks_.unsupported(callbacks_.context, static_cast<int>(kind));
        throw Stop{};
    }

private:
    static void Check(bool ok)
    {
        if (!ok)
            throw Stop{};
    }

    // Held by reference, so the callbacks must outlive the adapter; in Run both adapters are
    // locals of the call that received them.
    const DecodeCallbacks& callbacks_;
    std::string fileName_;
    std::uint64_t position_ = 0;
};

class CallbackSink final : public RowSink {
public:
    explicit CallbackSink(const DecodeCallbacks& callbacks)
        : callbacks_(callbacks)
    {
    }

    int MaxReduction(const PictureInfo& info) override
    {
        int reduction = 1;
        Check(callbacks_.maxReduction(callbacks_.context, &info, &reduction));
        return reduction;
    }
    void Begin(const PictureInfo& info, int reduction) override
    {
        Check(callbacks_.begin(callbacks_.context, &info, reduction));
    }
    bool WantsRow(int y) const override { return callbacks_.wantsRow(callbacks_.context, y); }
    void Row(int y, const std::uint8_t* pixels) override
    {
        Check(callbacks_.row(callbacks_.context, y, pixels));
    }
    void Pixels(int y, int x, int step, int count, const std::uint8_t* pixels) override
    {
        Check(callbacks_.pixels(callbacks_.context, y, x, step, count, pixels));
    }
    void SameRows(int begin, int end, const std::uint8_t* row) override
    {
        Check(callbacks_.sameRows(callbacks_.context, begin, end, row));
    }

private:
    static void Check(bool ok)
    {
        if (!ok)
            throw Stop{};
    }

    const DecodeCallbacks& callbacks_;
};

// The decoder is a template argument, so each instantiation is a plain function that fits
// ModuleDecoder::decode. Stop and bad_alloc must be caught before the catch-all, or both would
// come back as kDecodeFailed.
template <void (*Decode)(DecodeInput&, RowSink&)>
int Run(const DecodeCallbacks* callbacks)
{
    try {
        CallbackInput input(*callbacks);
        CallbackSink sink(*callbacks);
        Decode(input, sink);
        return kDecodeDone;
    } catch (const Stop&) {
        return kDecodeStopped;
    } catch (const std::bad_alloc&) {
        return kDecodeNoMemory;
    } catch (...) {
        return kDecodeFailed;
    }
}

constexpr ModuleDecoder kDecoders[] = {
    {"PNG", Run<DecodePng>},   {"JPEG", Run<DecodeJpeg>}, {"GIF", Run<DecodeGif>},
#ifdef TAMVERO_HAVE_WEBP
    {"WebP", Run<DecodeWebp>},
#endif
#ifdef TAMVERO_HAVE_TIFF
    {"TIFF", Run<DecodeTiff>},
#endif
};

// The count follows the array: 3 entries with neither optional format, 5 with both.
constexpr DecoderModuleTable kTable = {kDecoderModuleAbi, TAMVERO_VERSION,
                                       sizeof kDecoders / sizeof kDecoders[0], kDecoders};

}  // namespace

#ifdef TAMVERO_DECODER_MODULE
// C linkage keeps the name unmangled, so that dlsym finds it under kDecoderModuleEntry.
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
