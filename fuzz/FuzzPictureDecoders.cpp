// libFuzzer target for the picture decoders (JPEG, GIF, WebP, TIFF, PNG and
// the BMP picture path, chosen by content as Import picture chooses). Each
// input is the content of a memory file (memfd, made once: nothing is left
// behind however the process ends), opened by its /proc name as Import
// opens a file, and decoded once, for a page, fit and zoom the input's last
// byte chooses (every reduction, the whole picture's cells for "Fill" and
// finer ones around the page for a zoom; the whole input is still the file,
// and the formats' readers stop at their end marker, so a fuzzer that
// appends a byte chooses freely). Besides the sanitizers' checks it holds
// the decoders to what their callers rely on: the only failure is a
// PictureError, and a decoded page has the page's size. A JPEG is then
// decoded again for that page by the JPEG decoder alone, its rows recorded,
// and by plain libjpeg at the same scale (with its own memory manager, no
// row skipped): every row delivered must be libjpeg's byte for byte (at
// 1/8 with block smoothing off in both, see JpegDecoder.cpp). The format
// libraries are Debian's, without coverage hooks; our decoders and the
// reducing sink have them. The seeds: the tiny files in picture-seeds/
// (past faults among them, named for what they were) and the JPEG and GIF
// fixtures in tests/data/codecs/. To fuzz for longer:
//
//   cmake --preset fuzz && cmake --build --preset fuzz --target fuzz_picture_decoders
//   mkdir -p /tmp/picture-corpus
//   build-fuzz/fuzz/fuzz_picture_decoders -max_total_time=1800 -malloc_limit_mb=512
//     -rss_limit_mb=2048 -timeout=20 -max_len=65536 /tmp/picture-corpus fuzz/picture-seeds
//
// Pictures above kFuzzMegapixels are refused here as too large, as the
// program refuses those above its own limit: a file of a few bytes may
// declare hundreds of megapixels, and a decoder that does work for each
// declared pixel (white rows of run-length data, a progressive JPEG's
// coefficients, a GIF's screen) spends seconds under the sanitizers on it,
// where the size checks and the refusals of cut files are the same code at
// any size. The malloc limit sits far above what such a picture needs.

#include "DecodeInput.h"
#include "Decoders.h"
#include "PictureDecoder.h"

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <jpeglib.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr int kFuzzMegapixels = 16;

// The memory file every decode reads, and its name.
struct MemoryFile {
    int fd = -1;
    std::string path;
};

const MemoryFile& File()
{
    static const MemoryFile file = [] {
        MemoryFile f;
        f.fd = ::memfd_create("tamvero-fuzz", MFD_CLOEXEC);
        if (f.fd < 0)
            std::abort();
        f.path = "/proc/self/fd/" + std::to_string(f.fd);
        return f;
    }();
    return file;
}

const std::string& FilePath() { return File().path; }

void WriteFile(const std::uint8_t* data, std::size_t size)
{
    const int fd = File().fd;
    if (::ftruncate(fd, 0) != 0)
        std::abort();
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::pwrite(fd, data + done, size - done, static_cast<off_t>(done));
        if (n <= 0)
            std::abort();
        done += static_cast<std::size_t>(n);
    }
}

tamvero::DecodeControl Capped()
{
    tamvero::DecodeControl control;
    control.maxMegapixels = kFuzzMegapixels;
    return control;
}

struct Page {
    int width, height;
};
constexpr std::array<Page, 4> kPages = {{{112, 64}, {72, 28}, {72, 14}, {90, 40}}};

void Check(const Page& size, const tamvero::Framing& framing)
{
    try {
        const tamvero::ReducedPicture reduced =
            tamvero::DecodeReduced(FilePath(), size.width, size.height, framing, Capped());
        const tamvero::ScaledPicture page =
            tamvero::ScaleReduced(reduced, size.width, size.height, framing);
        if (page.width != size.width || page.height != size.height ||
            page.grey.size() != static_cast<std::size_t>(size.width * size.height)) {
            std::fprintf(stderr, "decoder fault: a page of %d x %d\n", page.width, page.height);
            std::abort();
        }
    } catch (const tamvero::PictureError&) {
    }
}

// The page, fit and zoom of the last decode, from one byte.
std::pair<Page, tamvero::Framing> Choose(std::uint8_t byte)
{
    static constexpr std::array<tamvero::Fit, 4> fits = {
        tamvero::Fit::Inside, tamvero::Fit::Fill, tamvero::Fit::Stretch, tamvero::Fit::Actual};
    static constexpr std::array<int, 4> zooms = {100, 10, 400, 1600};
    tamvero::Framing framing{fits[byte & 3]};
    framing.zoomPercent = zooms[(byte >> 2) & 3];
    framing.offsetY = (byte & 0x40) ? 20 : 0;
    return {kPages[byte >> 7], framing};
}

// Forwards to the page's sink and records every row delivered.
class RecordingSink : public tamvero::RowSink {
public:
    RecordingSink(const tamvero::DecodeInput& input, tamvero::RowSink& page)
        : input_(input),
          page_(page)
    {
    }
    // The size checked first, as DecodeReduced's own sink does.
    int MaxReduction(const tamvero::PictureInfo& info) override
    {
        input_.CheckSize(info.width, info.height);
        return page_.MaxReduction(info);
    }
    void Begin(const tamvero::PictureInfo& info, int reduction) override
    {
        input_.CheckSize(info.width, info.height);
        page_.Begin(info, reduction);
        reduction_ = reduction;
        width_ = tamvero::ReducedSize(info.width, reduction);
        channels_ = info.format == tamvero::PixelFormat::Grey ? 1 : 3;
        rows_.assign(static_cast<std::size_t>(tamvero::ReducedSize(info.height, reduction)), {});
    }
    bool WantsRow(int y) const override { return page_.WantsRow(y); }
    std::pair<int, int> WantedSpan(int height) const override { return page_.WantedSpan(height); }
    void Row(int y, const std::uint8_t* pixels) override
    {
        if (y >= 0 && static_cast<std::size_t>(y) < rows_.size())
            rows_[static_cast<std::size_t>(y)].assign(
                pixels, pixels + static_cast<std::ptrdiff_t>(width_ * channels_));
        page_.Row(y, pixels);
    }
    void Pixels(int y, int x, int step, int count, const std::uint8_t* pixels) override
    {
        page_.Pixels(y, x, step, count, pixels);
    }

    int reduction_ = 0;
    int width_ = 0, channels_ = 0;
    std::vector<std::vector<std::uint8_t>> rows_;  // empty where none came

private:
    const tamvero::DecodeInput& input_;
    tamvero::RowSink& page_;
};

struct PlainJpeg {
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr errors{};
    std::jmp_buf jump{};
    ~PlainJpeg() { jpeg_destroy_decompress(&cinfo); }
};

[[noreturn]] void PlainFailed(j_common_ptr cinfo)
{
    std::longjmp(static_cast<PlainJpeg*>(cinfo->client_data)->jump, 1);
}

void PlainMessage(j_common_ptr cinfo, int level)
{
    if (level < 0)  // a warning: libjpeg made something up, which ours refuses
        std::longjmp(static_cast<PlainJpeg*>(cinfo->client_data)->jump, 1);
}

// Plain libjpeg's rows at 1/reduction, or nothing where it fails or warns.
// The comparison ends at the first differing row.
void CompareWithLibjpeg(const std::uint8_t* data, std::size_t size, const RecordingSink& ours)
{
    PlainJpeg plain;
    plain.cinfo.err = jpeg_std_error(&plain.errors);
    plain.errors.error_exit = PlainFailed;
    plain.errors.emit_message = PlainMessage;
    plain.cinfo.client_data = &plain;
    std::vector<JSAMPLE> row;
    if (setjmp(plain.jump) != 0)
        return;
    jpeg_create_decompress(&plain.cinfo);
    // Its own arrays hold every coefficient: a bound for the fuzzer's memory
    // (about 85 megapixels), below the size where ours decodes a 4:2:0
    // chroma at 1/8 from its DC alone (130), so the rows compared are equal.
    plain.cinfo.mem->max_memory_to_use = 256L << 20;
    jpeg_mem_src(&plain.cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&plain.cinfo, TRUE);
    jpeg_decompress_struct& cinfo = plain.cinfo;
    if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK)
        return;  // ours turns those into RGB itself
    cinfo.out_color_space = cinfo.jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE : JCS_RGB;
    cinfo.scale_num = static_cast<unsigned>(8 / ours.reduction_);
    cinfo.scale_denom = 8;
    if (cinfo.progressive_mode && ours.reduction_ == 8)
        cinfo.do_block_smoothing = FALSE;  // as ours, see JpegDecoder.cpp
    jpeg_start_decompress(&cinfo);
    if (static_cast<int>(cinfo.output_width) != ours.width_ ||
        cinfo.output_components != ours.channels_ || cinfo.output_height != ours.rows_.size()) {
        std::fprintf(stderr, "decoder fault: libjpeg's picture has another shape\n");
        std::abort();
    }
    row.resize(static_cast<std::size_t>(ours.width_ * ours.channels_));
    while (cinfo.output_scanline < cinfo.output_height) {
        const std::size_t y = cinfo.output_scanline;
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&cinfo, rows, 1);
        const std::vector<std::uint8_t>& got = ours.rows_[y];
        if (!got.empty() && !std::equal(got.begin(), got.end(), row.begin())) {
            std::fprintf(stderr, "decoder fault: row %zu at 1/%d is not libjpeg's\n", y,
                         ours.reduction_);
            std::abort();
        }
    }
}

void CheckJpegRows(const std::uint8_t* data, std::size_t size, const Page& page,
                   const tamvero::Framing& framing)
{
    tamvero::ReducingSink reducing(page.width, page.height, framing);
    const tamvero::DecodeControl control = Capped();
    tamvero::FileDecodeInput input(FilePath(), control);
    RecordingSink sink(input, reducing);
    try {
        tamvero::DecodeJpeg(input, sink);
    } catch (const tamvero::PictureError&) {
        return;
    }
    if (sink.reduction_ > 0)
        CompareWithLibjpeg(data, size, sink);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    File();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    WriteFile(data, size);
    const auto [page, framing] = Choose(size > 0 ? data[size - 1] : 0);
    Check(page, framing);
    if (size > 2 && data[0] == 0xFF && data[1] == 0xD8)
        CheckJpegRows(data, size, page, framing);
    return 0;
}
