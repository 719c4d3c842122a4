// JPEG through libjpeg-turbo, reduced by 8/M while it is decoded (the DCT's
// own scaling), rows straight to the sink. At 1/8 a progressive file is
// decoded from its DC scans alone (but for a subsampled chroma), and after
// the last row the page wants the decode stops; either way the rest of the
// file is still walked to its end marker, so a cut file fails at every
// size. A progressive file's coefficients are kept only for the rows the
// page wants (UseCoefficientStore), not for the whole picture as libjpeg
// would.
#include "Decoders.h"
#include "JpegDecoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <csetjmp>
#include <cstdio>  // jpeglib.h uses FILE and size_t without including them
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include <jpeglib.h>
// after jpeglib.h: jconfig.h decides which of its messages exist
#include <jerror.h>

namespace tamvero {

namespace {

constexpr std::size_t kChunkBytes = 64 * 1024;

// A progressive file's coefficients are kept until its last scan (see
// UseCoefficientStore): past this much the file is refused rather than take
// the machine's memory.
constexpr std::uint64_t kMaxCoefficientBytes = std::uint64_t{kMaxDecodeMemoryGiB} << 30;

// At 1/8 a 4:2:0 chroma is decoded from its AC scans too when its
// coefficients take at most this much (a picture of about 130 megapixels),
// else from its DC alone (see DecodeDcScans).
constexpr std::uint64_t kEighthChromaBytes = 128ull << 20;

enum class Failure { None, CutShort, Damaged, NotJpeg, Thrown };

// What libjpeg checks of a progressive scan's header before it decodes the
// scan (jdmarker.c's get_sos, the start_pass of jdphuff.c and jdarith.c):
// the component selectors, the band and the point transform, and that the
// scans add up to a consistent progression (libjpeg only warns of that,
// which fails the decode here). Applied to the AC scans a decode at 1/8
// passes over, which libjpeg never sees, so that it refuses what a full
// decode refuses.
class Progression {
public:
    // After the headers, the first scan's read by libjpeg.
    explicit Progression(const jpeg_decompress_struct& cinfo)
    {
        for (int ci = 0; ci < cinfo.num_components; ++ci)
            ids_.push_back(cinfo.comp_info[ci].component_id);
        std::array<int, DCTSIZE2> unsent{};
        unsent.fill(-1);
        bits_.assign(ids_.size(), unsent);
        for (int i = 0; i < cinfo.comps_in_scan; ++i)
            for (int k = cinfo.Ss; k <= std::min(cinfo.Se, DCTSIZE2 - 1); ++k)
                bits_[static_cast<std::size_t>(cinfo.cur_comp_info[i]->component_index)]
                     [static_cast<std::size_t>(k)] = cinfo.Al;
    }

    // Whether libjpeg decodes a scan of this header (from its marker on)
    // without an error or a warning; notes what the scan sends.
    bool Accepts(std::span<const JOCTET> sos)
    {
        if (sos.size() < 5)
            return false;
        const std::size_t n = sos[4];
        if (n < 1 || n > MAX_COMPS_IN_SCAN || sos.size() != 8 + 2 * n ||
            (std::size_t{sos[2]} << 8 | sos[3]) != 6 + 2 * n)
            return false;
        std::array<std::size_t, MAX_COMPS_IN_SCAN> components{};
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t searched = std::min<std::size_t>(ids_.size(), MAX_COMPS_IN_SCAN);
            std::size_t ci = 0;
            while (ci < searched && ids_[ci] != sos[5 + 2 * i])
                ++ci;
            if (ci == searched ||
                std::find(components.begin(), components.begin() + static_cast<std::ptrdiff_t>(i),
                          ci) != components.begin() + static_cast<std::ptrdiff_t>(i))
                return false;
            components[i] = ci;
        }
        const int ss = sos[5 + 2 * n], se = sos[6 + 2 * n];
        const int ah = sos[7 + 2 * n] >> 4, al = sos[7 + 2 * n] & 15;
        const bool bad = (ss == 0 ? se != 0 : ss > se || se >= DCTSIZE2 || n != 1) ||
                         (ah != 0 && al != ah - 1) || al > 13;
        if (bad)
            return false;
        bool consistent = true;
        for (std::size_t i = 0; i < n; ++i) {
            std::array<int, DCTSIZE2>& bits = bits_[components[i]];
            if (ss > 0 && bits[0] < 0)
                consistent = false;  // AC before any DC
            for (int k = ss; k <= se; ++k) {
                int& sent = bits[static_cast<std::size_t>(k)];
                if (ah != std::max(sent, 0))
                    consistent = false;
                sent = al;
            }
        }
        return consistent;
    }

private:
    std::vector<int> ids_;
    std::vector<std::array<int, DCTSIZE2>> bits_;  // point transform last sent, -1 for none
};

// The rest of a progressive file without its AC scans, which a decode at
// 1/8 does not use (see DecodeDcScans): they (most of the file) are passed
// over with a search for their end instead of being decoded. Every other
// byte goes through unchanged, so a cut file still ends early and a damaged
// DC scan still fails.
class ScanFilter {
public:
    // Starts inside the first scan's entropy-coded data (a DC scan: they
    // come first), `pending` being the bytes already read from the file up
    // to `offset`.
    // The AC scans of the components `acKept` names (their selectors) are
    // kept too.
    ScanFilter(DecodeInput& input, std::uint64_t offset, std::span<const JOCTET> pending,
               std::unique_ptr<Progression> progression = nullptr, std::vector<int> acKept = {})
        : input_(input),
          offset_(offset),
          raw_(kChunkBytes),
          progression_(std::move(progression)),
          acKept_(std::move(acKept))
    {
        std::copy(pending.begin(), pending.end(), raw_.begin());
        end_ = pending.size();
    }

    std::uint64_t Offset() const { return offset_; }

    // For a walk over the rest of the file after libjpeg stopped in a
    // scan's data: drops that data, or starts at the marker libjpeg has
    // just read the code of.
    void StartInDroppedData(int unreadMarker)
    {
        const bool restart = unreadMarker >= 0xD0 && unreadMarker <= 0xD7;  // inside the data
        marker_ = unreadMarker;
        state_ = unreadMarker && !restart ? State::Marker : State::DroppedData;
    }
    // Whether the end marker went by.
    bool ReachedEnd() const { return reachedEnd_; }

    // The next filtered bytes into `out`; 0 once the file is at its end.
    std::size_t Fill(std::span<JOCTET> out)
    {
        std::size_t filled = 0;
        while (filled < out.size()) {
            if (emitAt_ < emitted_.size()) {
                const std::size_t n = std::min(out.size() - filled, emitted_.size() - emitAt_);
                std::copy_n(emitted_.begin() + static_cast<std::ptrdiff_t>(emitAt_), n,
                            out.begin() + static_cast<std::ptrdiff_t>(filled));
                emitAt_ += n;
                filled += n;
                continue;
            }
            if (state_ == State::Done)
                break;
            if (state_ == State::Marker) {
                ReadSegment();  // its code is read already: EOI may be the file's last bytes
                continue;
            }
            if (at_ == end_ && !Refill())
                break;
            filled += ScanData(out.subspan(filled));
        }
        return filled;
    }

private:
    enum class State { KeptData, DroppedData, Marker, Done };

    bool Refill()
    {
        at_ = 0;
        end_ = input_.ReadAt(offset_, raw_);
        offset_ += end_;
        return end_ > 0;
    }

    int Next()
    {
        if (at_ == end_ && !Refill())
            return -1;
        return raw_[at_++];
    }

    // Entropy-coded data (or bytes between segments) up to the next marker:
    // copied for a kept scan, passed over for a dropped one. A stuffed zero
    // or a restart marker is part of the data.
    std::size_t ScanData(std::span<JOCTET> out)
    {
        const bool keep = state_ == State::KeptData;
        const std::size_t room = keep ? std::min(out.size(), end_ - at_) : end_ - at_;
        const JOCTET* start = raw_.data() + at_;
        const auto* mark = static_cast<const JOCTET*>(std::memchr(start, 0xFF, room));
        const std::size_t plain = mark ? static_cast<std::size_t>(mark - start) : room;
        if (keep)
            std::copy_n(start, plain, out.begin());
        at_ += plain;
        if (!mark)
            return keep ? plain : 0;
        ++at_;  // the 0xFF
        int code = Next();
        while (code == 0xFF)
            code = Next();
        if (code < 0) {
            state_ = State::Done;  // cut: libjpeg asks for more and fails
            return keep ? plain : 0;
        }
        if (code == 0x00 || (code >= 0xD0 && code <= 0xD7)) {
            if (keep)
                Emit({0xFF, static_cast<JOCTET>(code)});
        } else {
            marker_ = code;
            state_ = State::Marker;
        }
        return keep ? plain : 0;
    }

    // A marker and its segment, the first two bytes already read: kept,
    // except the header of an AC scan.
    void ReadSegment()
    {
        const auto code = static_cast<JOCTET>(marker_);
        if (marker_ == 0xD9 || marker_ == 0xD8 || marker_ == 0x01 ||
            (marker_ >= 0xD0 && marker_ <= 0xD7)) {  // markers without a segment
            reachedEnd_ = reachedEnd_ || marker_ == 0xD9;
            Emit({0xFF, code});
            state_ = marker_ == 0xD9 ? State::Done : State::KeptData;
            return;
        }
        const int high = Next();
        const int low = Next();
        if (low < 0) {
            state_ = State::Done;
            return;
        }
        const auto length = static_cast<std::size_t>(high * 256 + low);
        std::vector<JOCTET> segment = {0xFF, code, static_cast<JOCTET>(high),
                                       static_cast<JOCTET>(low)};
        for (std::size_t i = 2; i < length; ++i) {
            const int byte = Next();
            if (byte < 0) {
                Emit(segment);
                state_ = State::Done;
                return;
            }
            segment.push_back(static_cast<JOCTET>(byte));
        }
        if (marker_ == 0xDA && progression_ && !progression_->Accepts(segment))
            input_.Damaged();
        if (marker_ == 0xDA && segment.size() > 4) {
            const std::size_t spectralStart = 5 + 2 * std::size_t{segment[4]};
            const bool kept = segment[4] == 1 && std::find(acKept_.begin(), acKept_.end(),
                                                           int{segment[5]}) != acKept_.end();
            if (spectralStart < segment.size() && segment[spectralStart] > 0 && !kept) {
                state_ = State::DroppedData;
                return;
            }
        }
        Emit(segment);
        state_ = State::KeptData;
    }

    void Emit(const std::vector<JOCTET>& bytes)
    {
        if (emitAt_ == emitted_.size()) {
            emitted_.clear();
            emitAt_ = 0;
        }
        emitted_.insert(emitted_.end(), bytes.begin(), bytes.end());
    }

    DecodeInput& input_;
    std::uint64_t offset_;  // of the file's first byte not yet in raw_
    std::vector<JOCTET> raw_;
    std::unique_ptr<Progression> progression_;  // the scans' headers checked, when set
    std::vector<int> acKept_;
    std::size_t at_ = 0;
    std::size_t end_ = 0;
    State state_ = State::KeptData;
    int marker_ = 0;
    bool reachedEnd_ = false;
    std::vector<JOCTET> emitted_;  // bytes made here, waiting to go out
    std::size_t emitAt_ = 0;
};

// One component's coefficients as the store keeps them (UseCoefficientStore).
struct BlockArray {
    JDIMENSION blocksPerRow = 0;
    JDIMENSION rows = 0;
    JDIMENSION maxAccess = 0;
    boolean preZero = FALSE;
    JDIMENSION keepFirst = 0;  // block rows kept whole: keepFirst .. keepEnd - 1
    JDIMENSION keepEnd = 0;
    bool dcOnly = false;      // the DC coefficient of the kept rows, nothing of the others
    std::vector<JCOEF> full;  // kept rows, unless dcOnly: 64 a block
    std::vector<JCOEF> dc;    // kept rows, when dcOnly
    // Every other row, unless dcOnly: which coefficients are not 0.
    std::vector<std::uint64_t> nonzero;
    // A pointer for every row of the array and `pad` rows beyond each end,
    // valid at all times (libjpeg's own arrays point at every row too, and
    // its block smoothing reads rows it did not ask for): a kept row in
    // place, a row of the last access in `window`, any other the spare row.
    JDIMENSION pad = 0;
    std::vector<JBLOCKROW> rowPointers;
    std::vector<JCOEF> spare;    // one row of blocks
    std::vector<JCOEF> window;   // the rows served by the last access not in `full`
    JDIMENSION servedFirst = 0;  // rows pointing into the window: servedFirst ..
    JDIMENSION servedEnd = 0;    //   servedEnd - 1
    // The last access: whether it wrote, the coefficients its scan writes
    // (bits by position in the block), and whether it reads them.
    bool written = false;
    std::uint64_t scanBand = 0;
    bool refining = false;
    bool recorded = false;               // whether what the scan makes not 0 is kept (see Release)
    bool spareDirty = false;             // a writable access may have written the spare row
    jvirt_barray_ptr libjpeg = nullptr;  // libjpeg's own array in its place (see RealizeBlocks)

    bool Kept(JDIMENSION row) const { return row >= keepFirst && row < keepEnd; }
    bool InPlace(JDIMENSION row) const { return Kept(row) && !dcOnly; }
};

// One decode's libjpeg state. libjpeg reports a failure by calling back; the
// callbacks note why and jump back to the call CallLibjpeg made, which
// throws from there, so no C++ exception crosses libjpeg's C frames.
struct Decoder {
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr errors{};
    jpeg_source_mgr source{};
    jpeg_progress_mgr monitor{};
    std::jmp_buf jump{};
    Failure failure = Failure::None;
    std::exception_ptr thrown;  // by our own code inside a libjpeg callback
    DecodeInput* input = nullptr;
    std::uint64_t offset = 0;            // of the file's first byte not yet in `buffer`
    bool buffered = false;               // decoding the DC scans only
    std::unique_ptr<ScanFilter> filter;  // between the file and libjpeg, when set
    std::array<JOCTET, kChunkBytes> buffer{};
    // The coefficients of a progressive file (see UseCoefficientStore).
    std::vector<std::unique_ptr<BlockArray>> arrays;
    int wantedFirst = 0, wantedEnd = 0;  // output rows the sink wants
    bool dcOnly = false;                 // at 1/8, with the AC scans passed over
    bool eighthChromaAc = false;         // but a chroma's, scaled to 2x2 (DecodeDcScans)
    int reduction = 1;
    // libjpeg's own virtual arrays, for a file the store does not fit.
    jvirt_barray_ptr (*requestLibjpegArray)(j_common_ptr, int, boolean, JDIMENSION, JDIMENSION,
                                            JDIMENSION) = nullptr;
    void (*realizeLibjpegArrays)(j_common_ptr) = nullptr;
    JBLOCKARRAY(*accessLibjpegArray)
    (j_common_ptr, jvirt_barray_ptr, JDIMENSION, JDIMENSION, boolean) = nullptr;

    // jpeg_create_decompress zeroes all but `err` and `client_data`, and
    // jpeg_destroy_decompress of a zeroed struct does nothing.
    ~Decoder() { jpeg_destroy_decompress(&cinfo); }
};

Decoder& Of(j_common_ptr cinfo) { return *static_cast<Decoder*>(cinfo->client_data); }
Decoder& Of(j_decompress_ptr cinfo) { return *static_cast<Decoder*>(cinfo->client_data); }

[[noreturn]] void Fail(Decoder& decoder, Failure failure)
{
    if (decoder.failure == Failure::None)
        decoder.failure = failure;
    std::longjmp(decoder.jump, 1);
}

[[noreturn]] void Throw(const Decoder& decoder)
{
    switch (decoder.failure) {
    case Failure::CutShort: decoder.input->CutShort();
    case Failure::NotJpeg: decoder.input->NotAPicture();
    case Failure::Thrown: std::rethrow_exception(decoder.thrown);
    case Failure::None:
    case Failure::Damaged: break;
    }
    decoder.input->Damaged();
}

// Runs one libjpeg call; a failure inside it lands here and is thrown.
// `call` must own nothing that needs destroying: the jump skips its frame.
template <class Call>
void CallLibjpeg(Decoder& decoder, const Call& call)
{
    if (setjmp(decoder.jump) == 0) {
        call();
        return;
    }
    Throw(decoder);
}

void ErrorExit(j_common_ptr cinfo)
{
    Fail(Of(cinfo), cinfo->err->msg_code == JERR_NO_SOI ? Failure::NotJpeg : Failure::Damaged);
}

// libjpeg only warns where data is lost and then makes up the rest (grey
// blocks, a fake end marker). Those warnings fail the decode; the harmless
// ones (stray bytes between markers, an unknown JFIF revision) and the
// trace messages are dropped, so nothing reaches standard error.
void EmitMessage(j_common_ptr cinfo, int level)
{
    if (level >= 0)
        return;
    switch (cinfo->err->msg_code) {
    case JWRN_JPEG_EOF: Fail(Of(cinfo), Failure::CutShort);
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
#if JPEG_LIB_VERSION >= 70 || defined(D_ARITH_CODING_SUPPORTED)
    case JWRN_ARITH_BAD_CODE:
#endif
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_BOGUS_PROGRESSION: Fail(Of(cinfo), Failure::Damaged);
    default: break;
    }
}

void OutputNothing(j_common_ptr) {}

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

// The end of the file is a failure at once: libjpeg's own sources would
// feed it a fake end marker and carry on with a warning.
boolean FillInput(j_decompress_ptr cinfo)
{
    Decoder& decoder = Of(cinfo);
    std::size_t got = 0;
    bool threw = false;
    try {
        if (decoder.filter) {
            got = decoder.filter->Fill(decoder.buffer);
        } else {
            got = decoder.input->ReadAt(decoder.offset, decoder.buffer);
        }
    } catch (...) {
        decoder.thrown = std::current_exception();
        threw = true;
    }
    if (threw)
        Fail(decoder, Failure::Thrown);
    if (got == 0)
        Fail(decoder, Failure::CutShort);
    decoder.offset += got;
    decoder.source.next_input_byte = decoder.buffer.data();
    decoder.source.bytes_in_buffer = got;
    return TRUE;
}

// A long segment (a thumbnail, a colour profile) is skipped without reading it.
void SkipInput(j_decompress_ptr cinfo, long count)
{
    if (count <= 0)
        return;
    Decoder& decoder = Of(cinfo);
    jpeg_source_mgr& source = decoder.source;
    auto bytes = static_cast<std::size_t>(count);
    if (decoder.filter) {
        while (bytes > source.bytes_in_buffer) {
            bytes -= source.bytes_in_buffer;
            source.bytes_in_buffer = 0;
            FillInput(cinfo);
        }
    }
    if (bytes <= source.bytes_in_buffer) {
        source.next_input_byte += bytes;
        source.bytes_in_buffer -= bytes;
        return;
    }
    decoder.offset += bytes - source.bytes_in_buffer;
    source.next_input_byte = decoder.buffer.data();
    source.bytes_in_buffer = 0;
}

// Between rows and between the input's rows of blocks: the caller's cancel
// flag and progress.
void Monitor(j_common_ptr common)
{
    Decoder& decoder = Of(common);
    const jpeg_progress_mgr& monitor = decoder.monitor;
    const double pass = monitor.pass_limit > 0 ? static_cast<double>(monitor.pass_counter) /
                                                     static_cast<double>(monitor.pass_limit)
                                               : 0.0;
    const double done = decoder.buffered
                            ? 0.8 + 0.2 * pass
                            : (monitor.completed_passes + pass) / std::max(1, monitor.total_passes);
    bool threw = false;
    try {
        decoder.input->Progress(done);  // throws DecodeCancelled when asked to stop
    } catch (...) {
        decoder.thrown = std::current_exception();
        threw = true;
    }
    if (threw)
        Fail(decoder, Failure::Thrown);
}

// A progressive file's coefficients: libjpeg keeps them for the whole
// picture until its last scan (128 bytes a block and component) in "virtual
// arrays", which libjpeg-turbo's memory manager holds whole in memory (it
// has no backing store). The memory manager is a table of functions: these
// three replace its virtual block arrays with a store that keeps what the
// output uses:
// - every coefficient of the block rows the wanted rows come from, and two
//   MCU rows beyond them (the upsampling's and the block smoothing's context
//   rows); at 1/8, where the AC scans are passed over, only their DC
//   coefficient;
// - of every other block only which coefficients are not zero: an AC
//   refinement scan reads a correction bit for each of them, so the parsing
//   of the rest of the scan depends on it (the values do not). Such rows
//   come out wrong, and the sink does not get them. At 1/8 nothing: the DC
//   scans' parsing does not depend on what came before.
// No API promises the order or the extent of libjpeg's calls, so the store
// relies on little: every row of an array has a valid pointer at every
// moment, a read serves kept rows beyond the rows asked for (libjpeg-turbo
// 2.1's block smoothing reads a row of blocks past its access at the second
// MCU row), and an array of a shape the store was not made for is left to
// libjpeg's own memory manager, within the same memory bound.
constexpr JCOEF kNotZero = 1 << 14;  // above every bit a refinement scan adds

template <class Call>
void Unthrown(Decoder& d, const Call& call)
{
    bool threw = false;
    try {
        call();
    } catch (...) {
        d.thrown = std::current_exception();
        threw = true;
    }
    if (threw)
        Fail(d, Failure::Thrown);
}

std::size_t RowCoefficients(const BlockArray& a)
{
    return static_cast<std::size_t>(a.blocksPerRow) * DCTSIZE2;
}

JCOEF* WindowRow(BlockArray& a, JDIMENSION row)
{
    return a.window.data() + static_cast<std::size_t>(row - a.servedFirst) * RowCoefficients(a);
}

JBLOCKROW& PointerOf(BlockArray& a, JDIMENSION row) { return a.rowPointers[a.pad + row]; }

// The position in a block of the zigzag index a scan's band counts in.
constexpr std::array<std::uint8_t, DCTSIZE2> kNatural = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Zigzag indices first .. last, as bits by position in the block.
std::uint64_t Band(int first, int last)
{
    std::uint64_t band = 0;
    for (int k = first; k <= last; ++k)
        band |= std::uint64_t{1} << kNatural[static_cast<std::size_t>(k)];
    return band;
}

// The groups of 4 coefficients (a 64-bit word) that hold a band's.
struct BandWords {
    explicit BandWords(std::uint64_t band)
    {
        for (int word = 0; word < DCTSIZE2 / 4; ++word)
            if (((band >> (4 * word)) & 0xF) != 0)
                at[count++] = static_cast<std::uint8_t>(4 * word);
    }
    // Whether a block's coefficients in the band are all 0 (the others in
    // those words are 0 between accesses).
    bool AllZero(const JCOEF* block) const
    {
        static_assert(sizeof(JCOEF) == 2);
        std::uint64_t any = 0;
        for (std::size_t i = 0; i < count; ++i) {
            std::uint64_t four = 0;
            std::memcpy(&four, block + at[i], sizeof four);
            any |= four;
        }
        return any == 0;
    }
    std::array<std::uint8_t, DCTSIZE2 / 4> at{};
    std::size_t count = 0;
};

// Sets the coefficients in `positions` to `value`.
void SetAt(JCOEF* block, std::uint64_t positions, JCOEF value)
{
    for (; positions != 0; positions &= positions - 1)
        block[std::countr_zero(positions)] = value;
}

// Done with the window's rows after an access: what a write changed goes
// back into the store, and the window's coefficients that a later scan may
// read are 0 again. That is the window's rule between accesses, so an
// access makes only the coefficients its scan reads and is undone only
// where its scan writes: the work per scan grows with the scan's band and
// what it sends, not with the 64 coefficients of every block.
//
// Of a row not kept, only what a later AC refinement reads matters: which
// coefficients of its own band are not 0 (with arithmetic coding it also
// looks for the block's last one, libjpeg-turbo's jdarith.c, which only
// matters within the band). libjpeg requires those to have been sent with
// a point transform of at least 1 (else it warns of a bogus progression,
// which fails the decode). So neither a DC scan nor a first AC scan with no
// point transform (the only scans a file may repeat, any number of times)
// needs any work on such a row: what they leave in the window is never
// read. A refinement is undone, as it reads its band in the next row's
// window.
void Release(BlockArray& a)
{
    const std::uint64_t band = a.written ? a.scanBand : 0;
    for (JDIMENSION row = a.servedFirst; row < a.servedEnd; ++row) {
        if (a.InPlace(row) || (!a.Kept(row) && !a.written))
            continue;  // in place, or the spare row
        JCOEF* blocks = WindowRow(a, row);
        if (a.Kept(row)) {  // the DC alone is kept
            JCOEF* dc = a.dc.data() + static_cast<std::size_t>(row - a.keepFirst) * a.blocksPerRow;
            for (JDIMENSION b = 0; b < a.blocksPerRow; ++b) {
                JCOEF* block = blocks + static_cast<std::size_t>(b) * DCTSIZE2;
                if (a.written)
                    dc[b] = block[0];
                block[0] = 0;
                SetAt(block, band & ~std::uint64_t{1}, 0);
            }
            continue;
        }
        if (a.dcOnly || !a.recorded)
            continue;  // nothing is kept of it, or nothing a later scan reads
        std::uint64_t* masks = a.nonzero.data() + static_cast<std::size_t>(row) * a.blocksPerRow;
        const BandWords words(band);
        for (JDIMENSION b = 0; b < a.blocksPerRow; ++b) {
            JCOEF* block = blocks + static_cast<std::size_t>(b) * DCTSIZE2;
            if (words.AllZero(block))
                continue;
            // A scan never turns a coefficient that is not 0 into 0.
            for (std::uint64_t left = band; left != 0; left &= left - 1) {
                const int at = std::countr_zero(left);
                masks[b] |= std::uint64_t{block[at] != 0} << at;
                block[at] = 0;
            }
        }
    }
    a.written = false;
}

// The pixels a block of the component becomes across, by libjpeg's scaled
// inverse DCT.
int ScaledSize(const jpeg_component_info& component)
{
#if JPEG_LIB_VERSION >= 70
    return component.DCT_h_scaled_size;
#else
    return component.DCT_scaled_size;
#endif
}

jvirt_barray_ptr RequestBlocks(j_common_ptr common, int, boolean preZero, JDIMENSION blocksPerRow,
                               JDIMENSION rows, JDIMENSION maxAccess)
{
    Decoder& d = Of(common);
    const jpeg_decompress_struct& cinfo = d.cinfo;
    if (d.arrays.size() >= static_cast<std::size_t>(cinfo.num_components))
        Fail(d, Failure::Damaged);
    const jpeg_component_info& component = cinfo.comp_info[d.arrays.size()];
    BlockArray* array = nullptr;
    Unthrown(d, [&] {
        d.arrays.push_back(std::make_unique<BlockArray>());
        array = d.arrays.back().get();
    });
    BlockArray& a = *array;
    a.blocksPerRow = blocksPerRow;
    a.rows = rows;
    a.maxAccess = maxAccess;
    a.preZero = preZero;
    a.dcOnly = d.dcOnly && (ScaledSize(component) == 1 || !d.eighthChromaAc);
    if (d.wantedFirst < d.wantedEnd) {
        // Picture row y lies in block row y * v / (8 * vmax) of the component.
        const auto v = static_cast<std::uint64_t>(component.v_samp_factor);
        const auto blocksDown = 8u * static_cast<std::uint64_t>(cinfo.max_v_samp_factor);
        const auto r = static_cast<std::uint64_t>(d.reduction);
        const std::uint64_t first = static_cast<std::uint64_t>(d.wantedFirst) * r * v / blocksDown;
        const std::uint64_t last =
            (static_cast<std::uint64_t>(d.wantedEnd) * r - 1) * v / blocksDown;
        const std::uint64_t margin = 2 * v;
        a.keepFirst = static_cast<JDIMENSION>(first > margin ? first - margin : 0);
        a.keepEnd = static_cast<JDIMENSION>(std::min<std::uint64_t>(rows, last + 1 + margin));
    }
    return reinterpret_cast<jvirt_barray_ptr>(array);
}

// Whether the arrays are those the store was made for: one a component, in
// order, each the component's blocks padded to whole MCUs, accessed by MCU
// rows (with two more on each side for block smoothing).
bool StoreFits(const Decoder& d)
{
    const jpeg_decompress_struct& cinfo = d.cinfo;
    if (d.arrays.size() != static_cast<std::size_t>(cinfo.num_components))
        return false;
    for (std::size_t ci = 0; ci < d.arrays.size(); ++ci) {
        const BlockArray& a = *d.arrays[ci];
        const jpeg_component_info& component = cinfo.comp_info[ci];
        const auto h = static_cast<JDIMENSION>(component.h_samp_factor);
        const auto v = static_cast<JDIMENSION>(component.v_samp_factor);
        if (!a.preZero || a.blocksPerRow != (component.width_in_blocks + h - 1) / h * h ||
            a.rows != (component.height_in_blocks + v - 1) / v * v ||
            (a.maxAccess != v && a.maxAccess != 3 * v && a.maxAccess != 5 * v))
            return false;
    }
    return true;
}

void RealizeBlocks(j_common_ptr common)
{
    Decoder& d = Of(common);
    const bool fits = StoreFits(d);
    std::uint64_t bytes = 0;
    for (const auto& array : d.arrays) {
        const BlockArray& a = *array;
        const std::uint64_t all = std::uint64_t{a.rows} * a.blocksPerRow;
        const std::uint64_t kept = std::uint64_t{a.keepEnd - a.keepFirst} * a.blocksPerRow;
        bytes += !fits ? all * sizeof(JBLOCK)
                 : a.dcOnly
                     ? kept * sizeof(JCOEF)
                     : kept * sizeof(JBLOCK) + (kept < all ? all * sizeof(std::uint64_t) : 0);
    }
    if (bytes > kMaxCoefficientBytes)
        Unthrown(d, [&] { d.input->TooMuchMemory(); });
    if (!fits) {
        for (const auto& array : d.arrays) {
            BlockArray& a = *array;
            a.libjpeg = d.requestLibjpegArray(common, JPOOL_IMAGE, a.preZero, a.blocksPerRow,
                                              a.rows, a.maxAccess);
        }
    }
    d.realizeLibjpegArrays(common);
    if (!fits)
        return;
    Unthrown(d, [&] {
        for (const auto& array : d.arrays) {
            BlockArray& a = *array;
            const std::size_t kept =
                static_cast<std::size_t>(a.keepEnd - a.keepFirst) * a.blocksPerRow;
            if (a.dcOnly)
                a.dc.assign(kept, 0);
            else
                a.full.assign(kept * DCTSIZE2, 0);
            if (!a.dcOnly && kept < static_cast<std::size_t>(a.rows) * a.blocksPerRow)
                a.nonzero.assign(static_cast<std::size_t>(a.rows) * a.blocksPerRow, 0);
            // A read may be served maxAccess rows beyond it on each side.
            a.pad = a.maxAccess;
            a.window.assign(3 * static_cast<std::size_t>(a.maxAccess) * RowCoefficients(a), 0);
            a.spare.assign(RowCoefficients(a), 0);
            a.rowPointers.assign(static_cast<std::size_t>(a.rows) + 2 * a.pad,
                                 reinterpret_cast<JBLOCKROW>(a.spare.data()));
            for (JDIMENSION row = a.keepFirst; row < a.keepEnd && !a.dcOnly; ++row)
                PointerOf(a, row) = reinterpret_cast<JBLOCKROW>(
                    a.full.data() +
                    static_cast<std::size_t>(row - a.keepFirst) * RowCoefficients(a));
        }
    });
}

// An access: the rows asked for (and, for a read, the kept rows up to
// maxAccess beyond them) pointed at their coefficients. A kept row is
// always in place; any other is made in the window from what the store
// keeps of it, and for a write taken back at the next access. A read of a
// row neither kept nor asked for gets zeros: its output is not delivered.
JBLOCKARRAY AccessBlocks(j_common_ptr common, jvirt_barray_ptr pointer, JDIMENSION first,
                         JDIMENSION count, boolean writable)
{
    BlockArray& a = *reinterpret_cast<BlockArray*>(pointer);
    Decoder& d = Of(common);
    if (a.libjpeg)
        return d.accessLibjpegArray(common, a.libjpeg, first, count, writable);
    if (count > a.maxAccess || first > a.rows || count > a.rows - first)
        Fail(d, Failure::Damaged);
    Release(a);
    for (JDIMENSION row = a.servedFirst; row < a.servedEnd; ++row)
        if (!a.InPlace(row))
            PointerOf(a, row) = reinterpret_cast<JBLOCKROW>(a.spare.data());
    const jpeg_decompress_struct& cinfo = d.cinfo;
    if (writable) {
        // Only the input writes, each access within the scan being read.
        if (cinfo.Ss < 0 || cinfo.Se < cinfo.Ss || cinfo.Se >= DCTSIZE2)
            Fail(d, Failure::Damaged);
        a.servedFirst = first;
        a.servedEnd = first + count;
        a.written = true;
        a.scanBand = Band(cinfo.Ss, cinfo.Se);
        a.recorded = cinfo.Ss > 0 && (cinfo.Al > 0 || cinfo.Ah > 0);
        // An AC refinement reads which of its coefficients are not 0.
        a.refining = cinfo.Ss > 0 && cinfo.Ah > 0;
        a.spareDirty = true;
    } else {
        a.servedFirst = first - std::min(first, a.maxAccess);
        a.servedEnd = first + count + std::min(a.maxAccess, a.rows - first - count);
        if (a.spareDirty)
            std::fill(a.spare.begin(), a.spare.end(), JCOEF{0});
        a.spareDirty = false;
    }
    for (JDIMENSION row = a.servedFirst; row < a.servedEnd; ++row) {
        if (a.InPlace(row))
            continue;
        if (!a.Kept(row) && !writable)
            continue;  // the spare row, zeros
        JCOEF* blocks = WindowRow(a, row);
        if (a.Kept(row)) {
            const JCOEF* dc =
                a.dc.data() + static_cast<std::size_t>(row - a.keepFirst) * a.blocksPerRow;
            for (JDIMENSION b = 0; b < a.blocksPerRow; ++b)
                blocks[static_cast<std::size_t>(b) * DCTSIZE2] = dc[b];
        } else if (!a.dcOnly && a.refining) {
            const std::uint64_t* masks =
                a.nonzero.data() + static_cast<std::size_t>(row) * a.blocksPerRow;
            for (JDIMENSION b = 0; b < a.blocksPerRow; ++b)
                SetAt(blocks + static_cast<std::size_t>(b) * DCTSIZE2, masks[b] & a.scanBand,
                      kNotZero);
        }
        PointerOf(a, row) = reinterpret_cast<JBLOCKROW>(blocks);
    }
    return a.rowPointers.data() + a.pad + first;
}

// Before jpeg_start_decompress of a progressive file: the output rows the
// sink wants, which the store keeps.
void UseCoefficientStore(Decoder& d, const RowSink& sink, int reduction)
{
    jpeg_decompress_struct& cinfo = d.cinfo;
    if (!cinfo.progressive_mode)
        return;
    const RowSpan wanted = WantedRows(sink, static_cast<int>(cinfo.output_height));
    d.wantedFirst = wanted.begin;
    d.wantedEnd = wanted.end;
    d.reduction = reduction;
    d.requestLibjpegArray = cinfo.mem->request_virt_barray;
    d.realizeLibjpegArrays = cinfo.mem->realize_virt_arrays;
    d.accessLibjpegArray = cinfo.mem->access_virt_barray;
    cinfo.mem->request_virt_barray = RequestBlocks;
    cinfo.mem->realize_virt_arrays = RealizeBlocks;
    cinfo.mem->access_virt_barray = AccessBlocks;
}

// A decoder that has read the file's headers, with the EXIF segment kept.
std::unique_ptr<Decoder> Open(DecodeInput& input)
{
    auto decoder = std::make_unique<Decoder>();
    Decoder& d = *decoder;
    d.input = &input;
    d.cinfo.err = jpeg_std_error(&d.errors);
    d.errors.error_exit = ErrorExit;
    d.errors.emit_message = EmitMessage;
    d.errors.output_message = OutputNothing;
    d.cinfo.client_data = &d;
    CallLibjpeg(d, [&] { jpeg_create_decompress(&d.cinfo); });
    d.source.init_source = InitSource;
    d.source.fill_input_buffer = FillInput;
    d.source.skip_input_data = SkipInput;
    d.source.resync_to_restart = jpeg_resync_to_restart;
    d.source.term_source = TermSource;
    d.cinfo.src = &d.source;
    d.monitor.progress_monitor = Monitor;
    d.cinfo.progress = &d.monitor;
    CallLibjpeg(d, [&] {
        jpeg_save_markers(&d.cinfo, JPEG_APP0 + 1, 0xFFFF);
        jpeg_read_header(&d.cinfo, TRUE);
    });
    return decoder;
}

Orientation OrientationOf(const jpeg_decompress_struct& cinfo)
{
    for (const jpeg_marker_struct* marker = cinfo.marker_list; marker; marker = marker->next) {
        if (marker->marker != JPEG_APP0 + 1)
            continue;
        if (const auto orientation = OrientationFromExif(
                std::span<const std::uint8_t>(marker->data, marker->data_length)))
            return *orientation;
    }
    return Orientation::Normal;
}

// The output colours: grey stays grey, CMYK becomes RGB here, the rest
// libjpeg turns into RGB.
PixelFormat ChooseOutput(jpeg_decompress_struct& cinfo)
{
    switch (cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE: cinfo.out_color_space = JCS_GRAYSCALE; return PixelFormat::Grey;
    case JCS_CMYK:
    case JCS_YCCK: cinfo.out_color_space = JCS_CMYK; return PixelFormat::Rgb;
    default: cinfo.out_color_space = JCS_RGB; return PixelFormat::Rgb;
    }
}

// CMYK as Photoshop stores it in a JPEG, every channel inverted (0 is full
// ink), turned into RGB by the usual naive rule, as other readers do.
void CmykToRgb(const JSAMPLE* cmyk, std::uint8_t* rgb, std::size_t width)
{
    for (std::size_t x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
        const unsigned k = cmyk[3];
        rgb[0] = static_cast<std::uint8_t>(cmyk[0] * k / 255);
        rgb[1] = static_cast<std::uint8_t>(cmyk[1] * k / 255);
        rgb[2] = static_cast<std::uint8_t>(cmyk[2] * k / 255);
    }
}

// The output pass: every row the sink wants, in order, up to the last one
// it wants. Returns whether rows were left undecoded at the end.
bool DeliverRows(Decoder& d, RowSink& sink)
{
    jpeg_decompress_struct& cinfo = d.cinfo;
    const auto width = static_cast<std::size_t>(cinfo.output_width);
    const bool cmyk = cinfo.out_color_space == JCS_CMYK;
    std::vector<JSAMPLE> samples(width * static_cast<std::size_t>(cinfo.output_components));
    std::vector<std::uint8_t> rgb(cmyk ? width * 3 : 0);
    // The rows above the first wanted one are skipped: libjpeg-turbo then
    // decodes only their entropy-coded data (of a baseline file), neither
    // the inverse DCT nor the colours. Not in buffered-image mode, where it
    // cannot skip.
    const RowSpan wanted = WantedRows(sink, static_cast<int>(cinfo.output_height));
    const int begin = wanted.begin, end = wanted.end;
    if (!cinfo.buffered_image && begin > 0)
        CallLibjpeg(d, [&] { jpeg_skip_scanlines(&cinfo, static_cast<JDIMENSION>(begin)); });
    while (static_cast<int>(cinfo.output_scanline) < end) {
        const auto y = static_cast<int>(cinfo.output_scanline);
        JSAMPROW row = samples.data();
        CallLibjpeg(d, [&] { jpeg_read_scanlines(&cinfo, &row, 1); });
        if (!sink.WantsRow(y))
            continue;
        if (cmyk) {
            CmykToRgb(samples.data(), rgb.data(), width);
            sink.Row(y, rgb.data());
        } else {
            sink.Row(y, samples.data());
        }
    }
    return end < static_cast<int>(cinfo.output_height);
}

// After the last wanted row: the rest of the file walked to its end marker
// without decoding it (see ScanFilter), so that a cut file still fails.
void ReadToEndWithoutDecoding(Decoder& d)
{
    jpeg_decompress_struct& cinfo = d.cinfo;
    if (jpeg_input_complete(&cinfo) || cinfo.unread_marker == 0xD9)
        return;
    ScanFilter tail(*d.input, d.offset,
                    std::span(d.source.next_input_byte, d.source.bytes_in_buffer));
    tail.StartInDroppedData(cinfo.unread_marker);
    while (tail.Fill(d.buffer) > 0) {
    }
    if (!tail.ReachedEnd())
        d.input->CutShort();
}

// A progressive file whose first scan cannot fit in what is left of it is
// refused before its coefficients are sized by its frame. That scan sends
// the DC of every block of its components, each at least one bit (a
// Huffman code; arithmetic coding may take less): cut short where the file
// ends inside it, damaged where a marker ends it first, as its decode would
// find.
void RefuseShortFirstScan(Decoder& d)
{
    const jpeg_decompress_struct& cinfo = d.cinfo;
    if (!cinfo.progressive_mode || cinfo.arith_code || cinfo.Ss != 0 || cinfo.Ah != 0)
        return;
    std::uint64_t blocks = 0;
    for (int i = 0; i < cinfo.comps_in_scan; ++i) {
        const jpeg_component_info& component = *cinfo.cur_comp_info[i];
        blocks += std::uint64_t{component.width_in_blocks} * component.height_in_blocks;
    }
    const std::uint64_t start = d.offset - d.source.bytes_in_buffer;
    const std::uint64_t size = d.input->Size();
    const std::uint64_t left = size > start ? size - start : 0;
    if (left >= (blocks + 7) / 8)
        return;
    // Fewer bytes than that: looked through for a marker (0xFF, then
    // neither a stuffed 0, a restart marker nor a fill byte).
    std::vector<std::uint8_t> chunk(kChunkBytes);
    bool afterFF = false;
    for (std::uint64_t at = start; at < size;) {
        const std::size_t got = d.input->ReadAt(at, chunk);
        if (got == 0)
            break;
        for (std::size_t i = 0; i < got; ++i) {
            const std::uint8_t byte = chunk[i];
            if (afterFF && byte != 0 && byte != 0xFF && (byte < 0xD0 || byte > 0xD7))
                d.input->Damaged();
            afterFF = byte == 0xFF;
        }
        at += got;
    }
    d.input->CutShort();
}

// Progressive at 1/8: the DC scans only (see ScanFilter), of a component
// libjpeg reduces to one pixel a block (all of a 4:4:4 or grey file, the
// luma of a subsampled one): its 1x1 inverse DCT reads the DC alone, so its
// bytes are the full decode's. libjpeg scales a chroma of a 4:2:0 file to
// 2x2 pixels a block, by an inverse DCT that reads AC terms of every
// frequency: its AC scans are decoded (and its coefficients kept, see
// UseCoefficientStore), so it too is libjpeg's own 1/8, up to
// kEighthChromaBytes of them. Past that (a preview must not take a
// gigabyte at 1000 megapixels) it is decoded from its DC alone, each of its
// blocks flat: differing from libjpeg's 1/8 where a chroma changes within
// 16 x 16 pixels, by up to 21 levels on a plasma picture (the tests hold
// both ways to that).
void DecodeDcScans(Decoder& d, RowSink& sink, std::uint64_t maxChromaBytes)
{
    jpeg_decompress_struct& cinfo = d.cinfo;
    std::vector<int> acKept;
    std::uint64_t chromaBytes = 0;
    for (int ci = 0; ci < cinfo.num_components; ++ci) {
        const jpeg_component_info& component = cinfo.comp_info[ci];
        if (ScaledSize(component) > 1) {
            acKept.push_back(component.component_id);
            chromaBytes += std::uint64_t{component.width_in_blocks} * component.height_in_blocks *
                           sizeof(JBLOCK);
        }
    }
    d.eighthChromaAc = chromaBytes <= maxChromaBytes;
    if (!d.eighthChromaAc)
        acKept.clear();
    d.filter = std::make_unique<ScanFilter>(
        *d.input, d.offset, std::span(d.source.next_input_byte, d.source.bytes_in_buffer),
        std::make_unique<Progression>(cinfo), std::move(acKept));
    d.source.bytes_in_buffer = 0;
    // Block smoothing would make up AC terms from the neighbours' DC where
    // the AC scans were left out, and libjpeg-turbo then lets it move the DC
    // itself: off, the DC is the full decode's.
    cinfo.do_block_smoothing = FALSE;
    cinfo.buffered_image = TRUE;
    CallLibjpeg(d, [&] { jpeg_start_decompress(&cinfo); });
    const double size = static_cast<double>(std::max<std::uint64_t>(1, d.input->Size()));
    int status = JPEG_SUSPENDED;
    while (status != JPEG_REACHED_EOI) {
        CallLibjpeg(d, [&] { status = jpeg_consume_input(&cinfo); });
        d.input->Progress(0.8 * std::min(1.0, static_cast<double>(d.filter->Offset()) / size));
    }
    d.buffered = true;
    CallLibjpeg(d, [&] { jpeg_start_output(&cinfo, cinfo.input_scan_number); });
    if (!DeliverRows(d, sink))
        CallLibjpeg(d, [&] { jpeg_finish_output(&cinfo); });
}

}  // namespace

std::optional<Orientation> OrientationFromExif(std::span<const std::uint8_t> segment)
{
    static constexpr std::uint8_t kPrefix[] = {'E', 'x', 'i', 'f', 0, 0};
    if (segment.size() < sizeof kPrefix || std::memcmp(segment.data(), kPrefix, sizeof kPrefix))
        return std::nullopt;
    const std::span<const std::uint8_t> tiff = segment.subspan(sizeof kPrefix);
    if (tiff.size() < 8)
        return std::nullopt;
    bool little = false;
    if (tiff[0] == 'I' && tiff[1] == 'I')
        little = true;
    else if (!(tiff[0] == 'M' && tiff[1] == 'M'))
        return std::nullopt;
    const auto u16 = [&](std::size_t at) {
        return little ? static_cast<unsigned>(tiff[at] | tiff[at + 1] << 8)
                      : static_cast<unsigned>(tiff[at] << 8 | tiff[at + 1]);
    };
    const auto u32 = [&](std::size_t at) {
        return little ? (u16(at + 2) << 16 | u16(at)) : (u16(at) << 16 | u16(at + 2));
    };
    if (u16(2) != 42)
        return std::nullopt;
    const std::size_t ifd = u32(4);
    if (ifd > tiff.size() - 2)
        return std::nullopt;
    const unsigned entries = u16(ifd);
    for (unsigned i = 0; i < entries; ++i) {
        const std::size_t entry = ifd + 2 + 12 * std::size_t{i};
        if (entry + 12 > tiff.size())
            break;
        if (u16(entry) != 0x0112)
            continue;
        // One SHORT, its value in the entry's first two value bytes.
        if (u16(entry + 2) != 3 || u32(entry + 4) < 1)
            return std::nullopt;
        const unsigned value = u16(entry + 8);
        if (value < 1 || value > 8)
            return std::nullopt;
        return static_cast<Orientation>(value);
    }
    return std::nullopt;
}

void DecodeJpeg(DecodeInput& input, RowSink& sink)
{
    DecodeJpegWithin(input, sink, kEighthChromaBytes);
}

void DecodeJpegWithin(DecodeInput& input, RowSink& sink, std::uint64_t eighthChromaBytes)
{
    const auto decoder = Open(input);
    Decoder& d = *decoder;
    jpeg_decompress_struct& cinfo = d.cinfo;
    const PixelFormat format = ChooseOutput(cinfo);
    const PictureInfo info{static_cast<int>(cinfo.image_width),
                           static_cast<int>(cinfo.image_height), format, OrientationOf(cinfo)};
    int reduction = 1;
    while (reduction < 8 && reduction * 2 <= sink.MaxReduction(info))
        reduction *= 2;
    cinfo.scale_num = static_cast<unsigned>(8 / reduction);
    cinfo.scale_denom = 8;
    CallLibjpeg(d, [&] { jpeg_calc_output_dimensions(&cinfo); });
    if (static_cast<int>(cinfo.output_width) != ReducedSize(info.width, reduction) ||
        static_cast<int>(cinfo.output_height) != ReducedSize(info.height, reduction))
        input.Damaged();
    sink.Begin(info, reduction);
    RefuseShortFirstScan(d);
    d.dcOnly = cinfo.progressive_mode && reduction == 8;
    UseCoefficientStore(d, sink, reduction);
    if (cinfo.progressive_mode && reduction == 8) {
        DecodeDcScans(d, sink, eighthChromaBytes);
        return;
    }
    CallLibjpeg(d, [&] { jpeg_start_decompress(&cinfo); });
    if (DeliverRows(d, sink))
        ReadToEndWithoutDecoding(d);
    else
        CallLibjpeg(d, [&] { jpeg_finish_decompress(&cinfo); });
}

}  // namespace tamvero
