#include "PictureDecoder.h"

#include "DecodeInput.h"
#include "DecoderModule.h"
#include "Decoders.h"
#include "FileSystem.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <new>

namespace tamvero {

namespace {

using Head = std::span<const std::uint8_t>;

// The length is passed in, not measured, because some signatures contain a zero byte that strlen
// would stop at. The size test comes first so that memcmp stays inside a short head.
bool StartsWith(Head head, const char* magic, std::size_t length)
{
    return head.size() >= length && std::memcmp(head.data(), magic, length) == 0;
}

bool IsPng(Head h) { return StartsWith(h, "\x89PNG\r\n\x1a\n", 8); }
bool IsJpeg(Head h) { return StartsWith(h, "\xFF\xD8\xFF", 3); }
bool IsGif(Head h) { return StartsWith(h, "GIF87a", 6) || StartsWith(h, "GIF89a", 6); }
bool IsBmp(Head h) { return StartsWith(h, "BM", 2); }
[[maybe_unused]] bool IsWebp(Head h)
{
    // Bytes 4 to 7 hold the RIFF chunk size, which differs from file to file, so they are skipped
    // and the form name is compared at offset 8.
    return StartsWith(h, "RIFF", 4) && h.size() >= 12 && std::memcmp(h.data() + 8, "WEBP", 4) == 0;
}
[[maybe_unused]] bool IsTiff(Head h)
{
    return StartsWith(h, "II*\0", 4) || StartsWith(h, "MM\0*", 4);
}

// A format this build reads, told by its first bytes. BMP is decoded here;
// the others by the library decoders (DecoderModule.h), looked up by name
// only when such a picture is decoded, so that probing a file never loads
// them.
struct Decoder {
    PictureFormatInfo info;
    bool (*matches)(Head);
    void (*decode)(DecodeInput&, RowSink&);  // null: one of the library decoders
};

// Built on the first call and never changed afterwards, so the pointers DecoderFor hands out stay
// valid. The first matching row wins: a new format whose signature begins like another's must
// stand before it.
const std::vector<Decoder>& DecoderTable()
{
    static const std::vector<Decoder> table = {
        {{"PNG", {"png"}}, IsPng, nullptr},
        {{"JPEG", {"jpg", "jpeg", "jpe", "jfif"}}, IsJpeg, nullptr},
        {{"GIF", {"gif"}}, IsGif, nullptr},
        {{"BMP", {"bmp", "dib"}}, IsBmp, DecodeBmp},
#ifdef TAMVERO_HAVE_WEBP
        {{"WebP", {"webp"}}, IsWebp, nullptr},
#endif
#ifdef TAMVERO_HAVE_TIFF
        {{"TIFF", {"tif", "tiff"}}, IsTiff, nullptr},
#endif
    };
    return table;
}

// The library decoder of a format, or null when it is not there.
const ModuleDecoder* LibraryDecoder(const std::string& name, const char** why)
{
    const DecoderModuleTable* module = LibraryDecoders(why);
    if (module)
        for (std::uint32_t i = 0; i < module->count; ++i)
            if (name == module->decoders[i].name)
                return &module->decoders[i];
    // Reached both when there is no table and when the table lacks the name; in the second case
    // nothing here sets a reason.
    return nullptr;
}

// Must cover the longest signature test, which is WebP's 12 bytes.
constexpr std::size_t kHeadBytes = 16;

const Decoder* DecoderFor(FileDecodeInput& input)
{
    std::array<std::uint8_t, kHeadBytes> head{};
    const std::size_t got = input.ReadAt(0, head);
    // An empty span reads nothing from the file but still sets position_ to 0, so the decoder's
    // first Read gets the signature bytes again.
    input.ReadAt(0, {});  // back to the start
    for (const Decoder& d : DecoderTable())
        if (d.matches(Head(head.data(), got)))
            return &d;
    return nullptr;
}

// Refuses what is too large before the receiver plans anything, and makes
// sure a decoder that stopped early cannot pass for a whole picture.
class CheckedSink final : public RowSink {
public:
    CheckedSink(FileDecodeInput& input, ReducingSink& sink)
        : input_(input),
          sink_(sink)
    {
    }

    int MaxReduction(const PictureInfo& info) override
    {
        input_.CheckSize(info.width, info.height);
        return sink_.MaxReduction(info);
    }
    void Begin(const PictureInfo& info, int reduction) override
    {
        input_.CheckSize(info.width, info.height);
        sink_.Begin(info, reduction);
        begun_ = true;
    }
    bool WantsRow(int y) const override { return sink_.WantsRow(y); }
    std::pair<int, int> WantedSpan(int height) const override { return sink_.WantedSpan(height); }
    void Row(int y, const std::uint8_t* pixels) override { sink_.Row(y, pixels); }
    void SameRows(int begin, int end, const std::uint8_t* row) override
    {
        sink_.SameRows(begin, end, row);
    }
    void Pixels(int y, int x, int step, int count, const std::uint8_t* pixels) override
    {
        sink_.Pixels(y, x, step, count, pixels);
    }
    void Repeat(int y, int x, int count, const std::uint8_t* pixels, int piece) override
    {
        sink_.Repeat(y, x, count, pixels, piece);
    }
    bool Done() const { return begun_ && sink_.Complete(); }

private:
    FileDecodeInput& input_;
    ReducingSink& sink_;
    bool begun_ = false;
};

// One decoding by a library decoder: the callbacks over the file and the
// sink, each keeping what it throws for DecodeReduced to throw again.
struct CallbackContext {
    FileDecodeInput& input;
    RowSink& sink;
    std::exception_ptr error;
};

// Turns an exception into a false return, so that it does not unwind through the library decoder's
// frames. A later exception replaces an earlier one in the context.
template <typename Body>
bool Guarded(void* context, Body body)
{
    auto& c = *static_cast<CallbackContext*>(context);
    try {
        body(c);
        return true;
    } catch (...) {
        c.error = std::current_exception();
        return false;
    }
}

void RunLibraryDecoder(const ModuleDecoder& decoder, FileDecodeInput& input, RowSink& sink)
{
    CallbackContext context{input, sink, nullptr};
    DecodeCallbacks callbacks{};
    callbacks.context = &context;
    callbacks.fileName = input.FileName().c_str();
    callbacks.size = input.Size();
    callbacks.readAt = [](void* c, std::uint64_t offset, std::uint8_t* out, std::size_t length,
                          std::size_t* got) {
        return Guarded(c, [&](CallbackContext& x) {
            *got = x.input.ReadAt(offset, {out, length});
        });
    };
    callbacks.progress = [](void* c, double done) {
        return Guarded(c, [&](CallbackContext& x) { x.input.Progress(done); });
    };
    callbacks.checkCancel = [](void* c) {
        return Guarded(c, [&](CallbackContext& x) { x.input.CheckCancel(); });
    };
    callbacks.fail = [](void* c, int fault) {
        return Guarded(c, [&](CallbackContext& x) {
            switch (static_cast<Fault>(fault)) {
            case Fault::PictureCutShort: x.input.CutShort();
            case Fault::PictureFormatUnknown: x.input.NotAPicture();
            case Fault::PictureTooLarge: x.input.TooLarge();
            case Fault::PictureTooMuchMemory: x.input.TooMuchMemory();
            default: x.input.Damaged();
            }
        });
    };
    callbacks.unsupported = [](void* c, int kind) {
        return Guarded(c, [&](CallbackContext& x) {
            x.input.NotSupported(static_cast<UnsupportedPicture>(kind));
        });
    };
    callbacks.checkSize = [](void* c, int width, int height) {
        return Guarded(c, [&](CallbackContext& x) { x.input.CheckSize(width, height); });
    };
    callbacks.maxReduction = [](void* c, const PictureInfo* info, int* reduction) {
        return Guarded(c, [&](CallbackContext& x) { *reduction = x.sink.MaxReduction(*info); });
    };
    callbacks.begin = [](void* c, const PictureInfo* info, int reduction) {
        return Guarded(c, [&](CallbackContext& x) { x.sink.Begin(*info, reduction); });
    };
    callbacks.wantsRow = [](void* c, int y) {
        return static_cast<CallbackContext*>(c)->sink.WantsRow(y);
    };
    callbacks.row = [](void* c, int y, const std::uint8_t* pixels) {
        return Guarded(c, [&](CallbackContext& x) { x.sink.Row(y, pixels); });
    };
    callbacks.sameRows = [](void* c, int begin, int end, const std::uint8_t* row) {
        return Guarded(c, [&](CallbackContext& x) { x.sink.SameRows(begin, end, row); });
    };
    callbacks.pixels = [](void* c, int y, int x, int step, int count, const std::uint8_t* pixels) {
        return Guarded(c, [&](CallbackContext& z) { z.sink.Pixels(y, x, step, count, pixels); });
    };
    const int outcome = decoder.decode(&callbacks);
    if (context.error)
        std::rethrow_exception(context.error);
    switch (outcome) {
    case kDecodeDone: return;
    case kDecodeNoMemory: throw std::bad_alloc();
    default: input.Damaged();  // a stop with no reason kept, or the decoder's own fault
    }
}

}  // namespace

// ---------------------------------------------------------------------------

FileDecodeInput::FileDecodeInput(const std::string& fileName, const DecodeControl& control)
    : fileName_(fileName),
      control_(control)
{
    try {
        file_ = std::make_unique<platform::InputFile>(platform::PathFromUtf8(fileName));
    } catch (const platform::SystemError&) {
        throw PictureError(Fault::CannotOpenFile, fileName);
    }
    // A FIFO would wait for its writer, a device has no end.
    if (!file_->IsRegular())
        throw PictureError(Fault::CannotOpenFile, fileName);
}

FileDecodeInput::~FileDecodeInput() = default;

std::uint64_t FileDecodeInput::Size() const { return file_->Size(); }

// Continues where the last ReadAt ended, as both share position_: after ReadAt(100, ...) delivers
// 20 bytes, the next Read starts at 120.
std::size_t FileDecodeInput::Read(std::span<std::uint8_t> out) { return ReadAt(position_, out); }

std::size_t FileDecodeInput::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out)
{
    std::size_t got = 0;
    try {
        got = out.empty() ? 0 : file_->ReadAt(offset, out);
    } catch (const platform::SystemError& e) {
        throw PictureError(Fault::SystemError, fileName_, e.number());
    }
    // Moves on by the bytes delivered, not those asked for. When the read throws, the position
    // stays as it was.
    position_ = offset + got;
    return got;
}

void FileDecodeInput::Fail(Fault fault) const { throw PictureError(fault, fileName_); }

void FileDecodeInput::FailUnsupported(UnsupportedPicture kind) const
{
    throw PictureError(Fault::PictureNotSupported, fileName_, UnsupportedPictureWords(kind));
}

void FileDecodeInput::CheckSize(int width, int height) const
{
    if (width <= 0 || height <= 0)
        Damaged();
    if (static_cast<double>(width) * height > control_.maxMegapixels * 1e6)
        TooLarge();
}

void FileDecodeInput::CheckCancel() const
{
    // Relaxed order is enough, since the flag is a plain request to stop and no other data is read
    // on the strength of it.
    if (control_.cancel && control_.cancel->load(std::memory_order_relaxed))
        throw DecodeCancelled();
}

void FileDecodeInput::Progress(double done)
{
    // Comes before the progress test, so a cancel is noticed even when no progress function is set
    // or the step is too small to report.
    CheckCancel();
    // Every percent is enough for a progress bar.
    if (control_.progress && (done >= 1 || done - reported_ >= 0.01)) {
        reported_ = done;
        control_.progress(std::clamp(done, 0.0, 1.0));
    }
}

namespace {

ReducedPicture DecodeInto(const std::string& fileName, ReducingSink& reducing,
                          const DecodeControl& control)
{
    FileDecodeInput input(fileName, control);
    const Decoder* decoder = DecoderFor(input);
    if (!decoder)
        input.NotAPicture();
    CheckedSink sink(input, reducing);
    if (decoder->decode) {
        decoder->decode(input, sink);
    } else {
        const char* why = nullptr;
        const ModuleDecoder* library = LibraryDecoder(decoder->info.name, &why);
        if (!library)
            throw PictureError(Fault::NoPictureDecoders, fileName, std::string(why ? why : ""));
        RunLibraryDecoder(*library, input, sink);
    }
    if (!sink.Done())
        input.CutShort();
    input.Progress(1);
    return reducing.Take();
}

}  // namespace

ReducedPicture DecodeReduced(const std::string& fileName, int pageWidth, int pageHeight,
                             const Framing& framing, const DecodeControl& control)
{
    ReducingSink reducing(pageWidth, pageHeight, framing);
    ReducedPicture reduced = DecodeInto(fileName, reducing, control);
    // Finer cells for a part: the verdict is the whole picture's, so that
    // every crop of it gets the same method. Read for the verdict alone,
    // the whole picture's cells need no chroma.
    if (!reduced.drawing && control.drawing) {
        reduced.drawing = control.drawing;
    } else if (!reduced.drawing) {
        ReducingSink whole(pageWidth, pageHeight, Framing{Fit::Stretch}, CellsKept::Light);
        reduced.drawing = DecodeInto(fileName, whole, control).drawing;
    }
    return reduced;
}

const std::vector<PictureFormatInfo>& AvailablePictureFormats()
{
    // Worked out once and kept for the life of the process, so whether the library decoders were
    // found at the first call decides every later answer.
    static const std::vector<PictureFormatInfo> formats = [] {
        std::vector<PictureFormatInfo> result;
        // The library decoders' formats only when they are there.
        for (const Decoder& d : DecoderTable())
            if (d.decode || LibraryDecoder(d.info.name, nullptr))
                result.push_back(d.info);
        return result;
    }();
    return formats;
}

std::optional<std::string> PictureFormatOf(const std::string& fileName)
{
    // An Error while opening or reading the file gives the same empty answer as an unknown
    // signature. The name comes from the signature alone; whether the library decoder can be found
    // is not looked up here.
    try {
        const DecodeControl none;
        FileDecodeInput input(fileName, none);
        if (const Decoder* decoder = DecoderFor(input))
            return decoder->info.name;
    } catch (const Error&) {
    }
    return std::nullopt;
}

bool IsReadablePicture(const std::string& fileName)
{
    return PictureFormatOf(fileName).has_value();
}

}  // namespace tamvero
