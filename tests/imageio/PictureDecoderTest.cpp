// The picture decoders through DecodeReduced, on small files written by
// independent code: every PNG layout (bit depths, palettes, transparency,
// interlacing) lands each pixel where it belongs; BMPs in colour; and every
// way a file can fail says so, naming the file, without a word on stderr.
#include "PictureDecoder.h"

#include "BmpBuilder.h"
#include "PngWriter.h"
#include "Sanitizers.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#ifndef _WIN32
#include <sys/resource.h>

#include "ChildProcess.h"
#endif

#include <fstream>

#include <atomic>
#include <string>
#include <vector>

using namespace tamvero;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The picture as grey levels, one page pixel per picture pixel: a page of
// the picture's own size at "Actual" shows each pixel as it is.
std::vector<int> Greys(const std::string& file, int width, int height)
{
    const Framing actual{Fit::Actual};
    const ScaledPicture page =
        ScaleReduced(DecodeReduced(file, width, height, actual), width, height, actual);
    return {page.grey.begin(), page.grey.end()};
}

std::vector<int> Expected(int width, int height, const std::function<int(int, int)>& grey)
{
    std::vector<int> result;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            result.push_back(grey(x, y));
    return result;
}

int Level(int x, int y) { return (x * 37 + y * 91) % 256; }

struct PngCase {
    const char* name;
    pngtest::ColourType colour;
    int depth;
    std::function<unsigned(int, int, int)> sample;
    std::function<int(int, int)> grey;  // what the page shows, worked out by hand
    pngtest::Bytes palette = {};
    pngtest::Bytes transparency = {};
};

// Grey levels as R = G = B, so the page shows the level itself.
const std::vector<PngCase>& PngCases()
{
    static const std::vector<PngCase> cases = {
        {"Grey8", pngtest::Grey, 8, [](int x, int y, int) { return unsigned(Level(x, y)); }, Level},
        {"Grey1", pngtest::Grey, 1, [](int x, int y, int) { return unsigned((x + y) % 2); },
         [](int x, int y) { return (x + y) % 2 ? 255 : 0; }},
        {"Grey2", pngtest::Grey, 2, [](int x, int y, int) { return unsigned((x + 2 * y) % 4); },
         [](int x, int y) { return (x + 2 * y) % 4 * 85; }},
        {"Grey4", pngtest::Grey, 4, [](int x, int y, int) { return unsigned((3 * x + y) % 16); },
         [](int x, int y) { return (3 * x + y) % 16 * 17; }},
        // v * 257 + 100 rounds to v; keeping only the high byte would give
        // v + 1 from v = 156 on.
        {"Grey16", pngtest::Grey, 16,
         [](int x, int y, int) { return unsigned(Level(x, y) * 257 + 100); }, Level},
        {"Rgb8", pngtest::Rgb, 8, [](int x, int y, int) { return unsigned(Level(x, y)); }, Level},
        {"Rgb16", pngtest::Rgb, 16,
         [](int x, int y, int) { return unsigned(Level(x, y) * 257 + 100); }, Level},
        // Alpha 0 on alternate pixels: transparent is white.
        {"GreyAlpha8", pngtest::GreyAlpha, 8,
         [](int x, int y, int c) {
             return c == 1 ? unsigned((x + y) % 2) * 255u : unsigned(Level(x, y));
         },
         [](int x, int y) { return (x + y) % 2 ? Level(x, y) : 255; }},
        {"Rgba8", pngtest::Rgba, 8,
         [](int x, int y, int c) {
             return c == 3 ? unsigned((x + y) % 2) * 255u : unsigned(Level(x, y));
         },
         [](int x, int y) { return (x + y) % 2 ? Level(x, y) : 255; }},
        // Index i is grey 16 i; index 0 transparent by tRNS.
        {"Palette8",
         pngtest::Palette,
         8,
         [](int x, int y, int) { return unsigned(x + 3 * y) % 16; },
         [](int x, int y) { return (x + 3 * y) % 16 == 0 ? 255 : (x + 3 * y) % 16 * 16; },
         [] {
             pngtest::Bytes p;
             for (int i = 0; i < 16; ++i)
                 p.insert(p.end(), 3, static_cast<std::uint8_t>(16 * i));
             return p;
         }(),
         {0}},
        {"Palette4",
         pngtest::Palette,
         4,
         [](int x, int y, int) { return unsigned(x + y) % 3; },
         [](int x, int y) { return (x + y) % 3 == 0   ? 0
                                   : (x + y) % 3 == 1 ? 128
                                                      : 255; },
         {0, 0, 0, 128, 128, 128, 255, 255, 255}},
    };
    return cases;
}

struct Shape {
    int width, height;
    bool interlaced;
};

class PngLayouts : public scratch::ScratchFolderTest,
                   public testing::WithParamInterface<std::tuple<std::size_t, Shape>> {};

TEST_P(PngLayouts, PutEveryPixelInItsPlace)
{
    const PngCase& c = PngCases()[std::get<0>(GetParam())];
    const Shape shape = std::get<1>(GetParam());
    pngtest::Picture picture{shape.width,      shape.height, c.colour,  c.depth,
                             shape.interlaced, c.sample,     c.palette, c.transparency};
    const std::string file = (folder_ / "p.png").string();
    scratch::WriteRaw(file, pngtest::Encode(picture));
    EXPECT_EQ(Greys(file, shape.width, shape.height), Expected(shape.width, shape.height, c.grey));
}

// 11 x 9 fills some of Adam7's 8 x 8 blocks partly; 3 x 2 leaves passes
// empty; 1 x 1 is the first pass alone.
INSTANTIATE_TEST_SUITE_P(Png, PngLayouts,
                         testing::Combine(testing::Range<std::size_t>(0, 11),
                                          testing::Values(Shape{11, 9, false}, Shape{11, 9, true},
                                                          Shape{3, 2, true}, Shape{1, 1, true})),
                         [](const auto& param) {
                             const Shape s = std::get<1>(param.param);
                             return std::string(PngCases()[std::get<0>(param.param)].name) + "_" +
                                    std::to_string(s.width) + "x" + std::to_string(s.height) +
                                    (s.interlaced ? "_Adam7" : "");
                         });

// The formats and their names as the converter's usage lists them.
TEST(PictureFormats, ListWhatIsRead)
{
    std::vector<std::string> names;
    for (const PictureFormatInfo& f : AvailablePictureFormats())
        names.push_back(f.name);
    for (const char* name : {"PNG", "JPEG", "GIF", "BMP"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
}

class DecodeFailures : public scratch::ScratchFolderTest {
protected:
    std::string Write(const std::string& name, const Bytes& bytes) const
    {
        const std::string file = (folder_ / name).string();
        scratch::WriteRaw(file, bytes);
        return file;
    }

    // The message of the failure, or "" when it decoded.
    static std::string Failure(const std::string& file)
    {
        try {
            DecodeReduced(file, 112, 64, {Fit::Inside});
        } catch (const PictureError& e) {
            return e.what();
        }
        return "";
    }

    static Bytes Photo()
    {
        return pngtest::Encode({40,
                                30,
                                pngtest::Rgb,
                                8,
                                false,
                                [](int x, int y, int c) { return unsigned(x * 5 + y * 3 + c); },
                                {},
                                {}});
    }
};

using DecodeVerdict = DecodeFailures;

// Finer cells for a part of the picture (a zoom into its flat white
// corner) carry the whole picture's verdict: read from the whole picture,
// or taken from the caller who has it, without reading it again.
TEST_F(DecodeVerdict, FinerCellsCarryTheWholePicturesVerdict)
{
    // 1200 x 800: a grey ramp with grain, but its top-left quarter white.
    const std::string file =
        Write("photo.png", pngtest::Encode({1200,
                                            800,
                                            pngtest::Grey,
                                            8,
                                            false,
                                            [](int x, int y, int) {
                                                if (x < 600 && y < 400)
                                                    return 255u;
                                                return unsigned(40 + x / 8 + (x * 7 + y * 13) % 5);
                                            },
                                            {},
                                            {}}));
    const Framing corner{Fit::Fill, 800, 300, 200};
    const ReducedPicture whole = DecodeReduced(file, 112, 64, {Fit::Inside});
    ASSERT_EQ(whole.drawing, std::optional<bool>(false));
    const ReducedPicture part = DecodeReduced(file, 112, 64, corner);
    ASSERT_LT(part.light.size(), whole.light.size() * 16);  // finer cells, for a part only
    EXPECT_EQ(part.drawing, std::optional<bool>(false));
    // Every pixel of the part's page is white, yet the page is a photo's.
    const ScaledPicture page = ScaleReduced(part, 112, 64, corner);
    EXPECT_EQ(std::count(page.grey.begin(), page.grey.end(), 255), 112 * 64);
    EXPECT_FALSE(page.drawing);
    DecodeControl told;
    told.drawing = true;  // a verdict the caller kept is taken as it is
    EXPECT_EQ(DecodeReduced(file, 112, 64, corner, told).drawing, std::optional<bool>(true));
}

TEST_F(DecodeFailures, CutPngIsCutShortWhereverItEnds)
{
    const Bytes whole = Photo();
    ASSERT_EQ(Failure(Write("whole.png", whole)), "");
    const std::size_t idat = 8 + 25;  // the signature, then IHDR's 13 bytes in a chunk
    for (const std::size_t length :
         {std::size_t{8}, std::size_t{20}, idat, idat + 20, (idat + whole.size()) / 2,
          whole.size() - 12, whole.size() - 1}) {
        SCOPED_TRACE(length);
        const std::string file =
            Write("cut.png", Bytes(whole.begin(), whole.begin() + long(length)));
        EXPECT_EQ(Failure(file), "Cannot read picture " + file + ": the file is cut short");
    }
    // Too short for its signature: nothing says it is a PNG.
    const std::string stub = Write("stub.png", Bytes(whole.begin(), whole.begin() + 4));
    EXPECT_EQ(Failure(stub),
              "Cannot read picture " + stub + ": this is not a picture format Tamvero reads");
}

TEST_F(DecodeFailures, BrokenChecksumIsDamagedAndLibpngSaysNothing)
{
    Bytes broken = Photo();
    broken[8 + 25 + 8 + 3] ^= 0x40;  // a byte of IDAT's data
    const std::string file = Write("broken.png", broken);
    testing::internal::CaptureStderr();
    const std::string failure = Failure(file);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(failure, "Cannot read picture " + file + ": the file is damaged");

    // An ancillary chunk with a wrong checksum is dropped with a libpng
    // warning: the picture reads, and the warning goes nowhere.
    Bytes withText = Photo();
    Bytes text;
    pngtest::Chunk(text, "tEXt", {'a', 0, 'b'});
    text.back() ^= 1;
    withText.insert(withText.begin() + 8 + 25, text.begin(), text.end());
    const std::string texted = Write("text.png", withText);
    testing::internal::CaptureStderr();
    EXPECT_EQ(Failure(texted), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(DecodeFailures, SizeBeyondTheLimitIsRefusedBeforeDecoding)
{
    // 40000 x 40000 claimed, 1600 megapixels, with next to no data.
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Bytes header;
    pngtest::Put32(header, 40000);
    pngtest::Put32(header, 40000);
    header.insert(header.end(), {8, 0, 0, 0, 0});
    pngtest::Chunk(png, "IHDR", header);
    pngtest::Chunk(png, "IDAT", pngtest::Deflate(Bytes(100, 0)));
    pngtest::Chunk(png, "IEND", {});
    const std::string file = Write("huge.png", png);
    EXPECT_EQ(Failure(file),
              "Cannot read picture " + file + ": the picture is larger than 1000 megapixels");
}

TEST_F(DecodeFailures, WhatIsNoPictureSaysSo)
{
    const std::string text = Write("notes.png", {'h', 'e', 'l', 'l', 'o'});
    EXPECT_EQ(Failure(text),
              "Cannot read picture " + text + ": this is not a picture format Tamvero reads");
    const std::string empty = Write("empty.png", {});
    EXPECT_EQ(Failure(empty),
              "Cannot read picture " + empty + ": this is not a picture format Tamvero reads");
}

TEST_F(DecodeFailures, OnlyARegularFileOpens)
{
    const std::string missing = (folder_ / "missing.png").string();
    EXPECT_EQ(Failure(missing), "Cannot open file " + missing);
    EXPECT_EQ(Failure(folder_.string()), "Cannot open file " + folder_.string());
#ifndef _WIN32  // Windows has no FIFOs in its file system
    // A FIFO without a writer: refused at once, not waited on.
    const std::string fifo = (folder_ / "photo.png").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(Failure(fifo), "Cannot open file " + fifo);
#endif
}

#ifndef _WIN32  // Windows names are UTF-16: none is a byte string that is not UTF-8
TEST_F(DecodeFailures, NameNotValidUtf8Reads)
{
    const std::string file = Write("\xff\xfe-photo.png", Photo());
    EXPECT_EQ(Failure(file), "");
}
#endif

TEST_F(DecodeFailures, ProgressRisesToOneAndCancelStops)
{
    const std::string file = Write("photo.png", Photo());
    std::vector<double> seen;
    DecodeControl control;
    control.progress = [&seen](double done) { seen.push_back(done); };
    DecodeReduced(file, 112, 64, {Fit::Inside}, control);
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), 1.0);

    std::atomic<bool> cancel{true};
    control.cancel = &cancel;
    EXPECT_THROW(DecodeReduced(file, 112, 64, {Fit::Inside}, control), DecodeCancelled);
}

// BMPs in colour through our own reader: 24 bits bottom-up, an 8-bit
// palette, run-length pixels never set (white).
TEST_F(DecodeFailures, BmpInColour)
{
    bmptest::BmpParams rgb;
    rgb.width = 5;
    rgb.height = 3;
    rgb.pixel = [](int x, int y) {
        const auto v = static_cast<std::uint32_t>(Level(x, y));
        return v << 16 | v << 8 | v;
    };
    const std::string plain = Write("rgb.bmp", bmptest::WriteBmp(rgb));
    EXPECT_EQ(Greys(plain, 5, 3), Expected(5, 3, Level));

    bmptest::BmpParams indexed;
    indexed.width = 4;
    indexed.height = 2;
    indexed.bitCount = 8;
    indexed.palette = {{0, 0, 0}, {128, 128, 128}, {255, 255, 255}};
    indexed.pixel = [](int x, int y) { return static_cast<std::uint32_t>((x + y) % 3); };
    const std::string palette = Write("palette.bmp", bmptest::WriteBmp(indexed));
    const int levels[] = {0, 128, 255};
    EXPECT_EQ(Greys(palette, 4, 2),
              Expected(4, 2, [&](int x, int y) { return levels[(x + y) % 3]; }));

    // Bottom row: 2 pixels of index 1, end of line; top row: end of picture.
    const std::string rle = Write("rle.bmp", bmptest::WriteRleBmp(indexed, {2, 1, 0, 0, 0, 1}));
    EXPECT_EQ(Greys(rle, 4, 2), (std::vector<int>{255, 255, 255, 255, 128, 128, 255, 255}));

    // Cut in the file header, the info header, the colour table, the rows.
    const Bytes whole = bmptest::WriteBmp(indexed);
    for (const std::size_t length :
         {std::size_t{10}, std::size_t{30}, std::size_t{60}, whole.size() - 6}) {
        SCOPED_TRACE(length);
        const std::string cut =
            Write("cut.bmp", Bytes(whole.begin(), whole.begin() + long(length)));
        EXPECT_EQ(Failure(cut), "Cannot read picture " + cut + ": the file is cut short");
    }
}

// Rows wider than the BMP reader's pieces (4096 pixels) go to the sink in
// parts: each pixel still lands once, where it belongs, across the seams.
TEST_F(DecodeFailures, WideBmpRowsArriveWhole)
{
    const int width = 9000;
    const auto grey = [](int x, int y) { return (x / 7 + y * 40) % 256; };
    for (const int bits : {1, 4, 8, 24}) {
        SCOPED_TRACE(bits);
        bmptest::BmpParams p;
        p.width = width;
        p.height = 2;
        p.bitCount = bits;
        const int levels = bits == 24 ? 256 : 1 << bits;
        if (bits <= 8)
            for (int i = 0; i < levels; ++i) {
                const auto v = static_cast<std::uint8_t>(i * 255 / (levels - 1));
                p.palette.push_back({v, v, v});
            }
        // The level as the file can hold it: an index to a grey of the table.
        const auto held = [&](int x, int y) {
            return bits == 24 ? grey(x, y) : grey(x, y) * (levels - 1) / 255 * 255 / (levels - 1);
        };
        p.pixel = [&](int x, int y) {
            const auto v = static_cast<std::uint32_t>(grey(x, y));
            return bits == 24 ? v << 16 | v << 8 | v
                              : v * static_cast<std::uint32_t>(levels - 1) / 255;
        };
        const std::string file = Write("wide.bmp", bmptest::WriteBmp(p));
        EXPECT_EQ(Greys(file, width, 2), Expected(width, 2, held));
    }

    // Run-length: on the bottom row a run of 200 pixels of index 1 from
    // column 4000 (across the seam at 4096) after a delta, then a delta up
    // to column 8190 of the top row and 3 pixels of index 2.
    bmptest::BmpParams indexed;
    indexed.width = width;
    indexed.height = 2;
    indexed.bitCount = 8;
    indexed.palette = {{0, 0, 0}, {128, 128, 128}, {60, 60, 60}};
    Bytes stream;
    for (int moved = 0; moved < 4000; moved += 250)
        stream.insert(stream.end(),
                      {0, 2, static_cast<std::uint8_t>(std::min(250, 4000 - moved)), 0});
    stream.insert(stream.end(), {200, 1});
    // From 4200 to 8190: 3990 to the right, one row up.
    stream.insert(stream.end(), {0, 2, 255, 1});
    for (int moved = 255; moved < 3990; moved += 255)
        stream.insert(stream.end(),
                      {0, 2, static_cast<std::uint8_t>(std::min(255, 3990 - moved)), 0});
    stream.insert(stream.end(), {3, 2, 0, 1});
    const std::string rle = Write("wide-rle.bmp", bmptest::WriteRleBmp(indexed, stream));
    EXPECT_EQ(Greys(rle, width, 2), Expected(width, 2, [](int x, int y) {
                  if (y == 1)
                      return x >= 4000 && x < 4200 ? 128 : 255;
                  return x >= 8190 && x < 8193 ? 60 : 255;
              }));
}

// Deflate codes at most 1032 bytes in one: the PNG reader refuses a file
// too small for its pixels as cut short, and reads one just large enough.
TEST_F(DecodeFailures, PngOfNothingButZerosStillReads)
{
    const int side = 3000;  // 9 MB of zero bytes, compressed about 1000 to 1
    pngtest::Picture black{side, side, pngtest::Grey, 8, false, [](int, int, int) { return 0u; },
                           {},   {}};
    const std::string file = Write("black.png", pngtest::Encode(black));
    EXPECT_EQ(Failure(file), "");
}

#ifndef TAMVERO_SIZE_DATA
#define TAMVERO_SIZE_DATA ""
#endif

// Files of a few dozen bytes that declare a picture one pixel wide or high
// and hundreds of millions long (tests/data/sizes/README.md): refused or
// read with no more memory than the page's cells need, whatever the
// declared shape. Each decodes in a child process whose address space is
// limited to what it had plus 32 MB; before the cells were indexed per cell
// they took 1.5 to 8 GB (the tall run-length picture is 2 x 10^7 rows, not
// 2 x 10^8, so that its white rows take a fraction of a second: 160 MB of
// row indexes then).
struct SizeCase {
    const char* file;
    const char* outcome;  // after "Cannot read picture NAME: "; "" when it reads
};

class DeclaredSize : public scratch::ScratchFolderTest,
                     public testing::WithParamInterface<SizeCase> {};

// Not built where an address-space limit means nothing: Windows has none,
// and AddressSanitizer reserves more address space than any limit allows.
#if !defined(_WIN32) && !defined(TAMVERO_TEST_ASAN)
TEST_P(DeclaredSize, TakesNoMemoryByTheDeclaredShape)
{
    const std::string file = std::string(TAMVERO_SIZE_DATA) + "/" + GetParam().file;
    ASSERT_TRUE(std::ifstream(file).good()) << file;
    // The decoders' libraries are mapped before the limit.
    const std::string warm = (folder_ / "warm.png").string();
    scratch::WriteRaw(
        warm,
        pngtest::Encode({2, 2, pngtest::Rgb, 8, false, [](int, int, int) { return 9u; }, {}, {}}));
    DecodeReduced(warm, 112, 64, {Fit::Inside});
    for (const Fit fit : {Fit::Inside, Fit::Fill, Fit::Actual}) {
        SCOPED_TRACE(static_cast<int>(fit));
        const std::string result = childtest::InChild(
            [&]() -> std::string {
                std::ifstream statm("/proc/self/statm");
                std::uint64_t pages = 0;
                statm >> pages;
                const rlim_t limit =
                    pages * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (32u << 20);
                const rlimit r{limit, limit};
                if (::setrlimit(RLIMIT_AS, &r) != 0)
                    return "setrlimit failed";
                try {
                    const ReducedPicture reduced = DecodeReduced(file, 112, 64, {fit});
                    // Nothing set: every cell is white (up to the float
                    // sums of sRGB white's three shares of light).
                    for (const float light : reduced.light)
                        if (!(light > 0.999f && light < 1.001f))
                            return "a cell of light " + std::to_string(light);
                    return "read";
                } catch (const PictureError& e) {
                    return e.what();
                } catch (const std::bad_alloc&) {
                    return "out of memory";
                }
            },
            60);
        const std::string outcome = GetParam().outcome;
        EXPECT_EQ(result,
                  outcome.empty() ? "read" : "Cannot read picture " + file + ": " + outcome);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, DeclaredSize,
    testing::Values(SizeCase{"cut-1x200M.bmp", "the file is cut short"},
                    SizeCase{"cut-200Mx1.bmp", "the file is cut short"},
                    // Run-length data that ends the picture at once: white.
                    SizeCase{"rle-1x20M.bmp", ""}, SizeCase{"rle-200Mx1.bmp", ""},
                    SizeCase{"cut-1x200M.png", "the file is cut short"},
                    SizeCase{"cut-200Mx1.png", "the file is cut short"},
                    SizeCase{"cut-1x1G.png", "the file is cut short"},
                    SizeCase{"cut-2Gx1.png", "the picture is larger than 1000 megapixels"},
                    SizeCase{"cut-1x200M.tif", "the file is cut short"},
                    SizeCase{"cut-200Mx1.tif", "the file is cut short"},
                    SizeCase{"cut-200Mx1-16bit.tif", "the file is cut short"},
                    // Progressive, 600 megapixels: refused before the
                    // coefficients of every block row are sized.
                    SizeCase{"cut-30000x20000-420.jpg", "the file is cut short"},
                    SizeCase{"early-marker-30000x20000-420.jpg", "the file is damaged"}),
    [](const auto& param) {
        std::string name;
        for (const char c : std::string(param.param.file))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });
#endif

}  // namespace
