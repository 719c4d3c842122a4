// The format decoders against independent tools: each fixture is written by
// ImageMagick, cjpeg, cwebp or tiffcp when the test runs (under wine, their
// results as a Linux run kept them: ToolResults.h), and the decoded
// rows are compared with that tool family's own decode (djpeg, dwebp,
// ImageMagick). Cut and foreign files must fail with the user's words.
#include "Decoders.h"
#include "PictureDecoder.h"
#include "JpegDecoder.h"

#include "ScratchFolder.h"
#include "ToolResults.h"
#ifndef _WIN32
#include "ChildProcess.h"
#endif

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

using namespace tamvero;
using scratch::Bytes;
namespace fs = std::filesystem;

namespace {

// A picture as a tool writes it in a PNM file.
struct Image {
    int width = 0;
    int height = 0;
    int channels = 0;
    Bytes bytes;
};

using toolresults::HaveTool;
using toolresults::Shell;

// P5, P6 and ImageMagick's P7 with TUPLTYPE GRAYSCALE, RGB or RGB_ALPHA, 8 bits.
Image ReadPnm(const fs::path& path)
{
    const Bytes raw = scratch::ReadRaw(path);
    std::string text(raw.begin(), raw.end());
    Image image;
    std::size_t data = 0;
    if (text.rfind("P7", 0) == 0) {
        const std::size_t end = text.find("ENDHDR\n");
        std::istringstream header(text.substr(3, end - 3));
        for (std::string key; header >> key;) {
            if (key == "WIDTH")
                header >> image.width;
            else if (key == "HEIGHT")
                header >> image.height;
            else if (key == "DEPTH")
                header >> image.channels;
            else
                header.ignore(1000, '\n');
        }
        data = end + 7;
    } else {
        std::istringstream header(text);
        std::string magic;
        int maximum = 0;
        header >> magic >> image.width >> image.height >> maximum;
        image.channels = magic == "P5" ? 1 : 3;
        data = static_cast<std::size_t>(header.tellg()) + 1;
    }
    image.bytes.assign(raw.begin() + static_cast<std::ptrdiff_t>(data), raw.end());
    return image;
}

void WritePpm(const fs::path& path, const Image& image)
{
    const std::string header = (image.channels == 1 ? "P5\n" : "P6\n") +
                               std::to_string(image.width) + " " + std::to_string(image.height) +
                               "\n255\n";
    Bytes bytes(header.begin(), header.end());
    bytes.insert(bytes.end(), image.bytes.begin(), image.bytes.end());
    scratch::WriteRaw(path, bytes);
}

// Gradients both ways and a fine checker, so that scaling, chroma and row
// order all show; odd sizes leave partial blocks at the edges.
Image Pattern(int width, int height, int channels)
{
    Image image{width, height, channels, {}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int red = x * 255 / (width - 1);
            const int green = y * 255 / (height - 1);
            const int blue = (x / 3 + y / 2) % 2 ? 230 : 20;
            if (channels == 1) {
                image.bytes.push_back(static_cast<std::uint8_t>((red + green + blue) / 3));
            } else {
                image.bytes.push_back(static_cast<std::uint8_t>(red));
                image.bytes.push_back(static_cast<std::uint8_t>(green));
                image.bytes.push_back(static_cast<std::uint8_t>(blue));
            }
        }
    }
    return image;
}

// A colour picture whose chroma is constant in each 16 x 16 square (one
// MCU of a 4:2:0 file): the same grey detail (a checker and a slope) is
// added to R, G and B, which moves the luma only. Every chroma block of
// such a file has no AC term.
Image FlatChromaPattern(int width, int height)
{
    Image image{width, height, 3, {}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int bx = x / 16, by = y / 16;
            const int detail = ((x / 3 + y / 2) % 2 ? 25 : -25) + (x - width / 2) / 8;
            for (const int base :
                 {40 + bx * 53 % 150, 40 + (by * 71 + bx * 29) % 150, 40 + (bx + by) * 97 % 150})
                image.bytes.push_back(static_cast<std::uint8_t>(base + detail));
        }
    }
    return image;
}

// Keeps what a decoder delivers at the reduction it is offered, and fails
// the test when a row comes twice, out of range or before Begin.
class CollectingSink : public RowSink {
public:
    explicit CollectingSink(int maxReduction = 1)
        : maxReduction_(maxReduction)
    {
    }
    int MaxReduction(const PictureInfo&) override { return maxReduction_; }
    void Begin(const PictureInfo& info, int chosen) override
    {
        EXPECT_EQ(calls_, 0) << "Begin twice";
        ++calls_;
        const int width = ReducedSize(info.width, chosen);
        const int height = ReducedSize(info.height, chosen);
        image.width = width;
        image.height = height;
        image.channels = static_cast<int>(info.format);
        format = info.format;
        orientation = info.orientation;
        reduction = chosen;
        image.bytes.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                               static_cast<std::size_t>(image.channels),
                           0);
        seen_.assign(static_cast<std::size_t>(height), false);
    }
    void Row(int y, const std::uint8_t* pixels) override
    {
        ASSERT_EQ(calls_, 1) << "a row before Begin";
        ASSERT_TRUE(y >= 0 && y < image.height) << y;
        EXPECT_FALSE(seen_[static_cast<std::size_t>(y)]) << "row " << y << " twice";
        seen_[static_cast<std::size_t>(y)] = true;
        const std::size_t rowBytes =
            static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.channels);
        std::copy_n(pixels, rowBytes,
                    image.bytes.begin() +
                        static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * rowBytes));
    }
    void Pixels(int, int, int, int, const std::uint8_t*) override
    {
        ADD_FAILURE() << "these decoders deliver whole rows";
    }
    bool Complete() const
    {
        return std::all_of(seen_.begin(), seen_.end(), [](bool s) { return s; });
    }

    Image image;
    PixelFormat format = PixelFormat::Grey;
    Orientation orientation = Orientation::Normal;
    int reduction = 0;

private:
    int maxReduction_;
    int calls_ = 0;
    std::vector<bool> seen_;
};

// The largest difference of one sample between two pictures of one size.
int MaxDifference(const Image& a, const Image& b)
{
    EXPECT_EQ(a.bytes.size(), b.bytes.size());
    int worst = 0;
    for (std::size_t i = 0; i < std::min(a.bytes.size(), b.bytes.size()); ++i)
        worst = std::max(worst, std::abs(a.bytes[i] - b.bytes[i]));
    return worst;
}

void ExpectSame(const Image& decoded, const Image& expected)
{
    ASSERT_EQ(decoded.width, expected.width);
    ASSERT_EQ(decoded.height, expected.height);
    ASSERT_EQ(decoded.channels, expected.channels);
    EXPECT_EQ(MaxDifference(decoded, expected), 0);
}

using DecodeFunction = void (*)(DecodeInput&, RowSink&);

CollectingSink DecodeFile(const fs::path& path, DecodeFunction decode, int maxReduction = 1)
{
    const DecodeControl none;
    FileDecodeInput input(path.string(), none);
    CollectingSink sink(maxReduction);
    decode(input, sink);
    EXPECT_TRUE(sink.Complete()) << "rows missing";
    return sink;
}

// What() of the PictureError the decode throws, or what happened instead.
std::string FailureOf(const fs::path& path, DecodeFunction decode, int maxReduction = 1)
{
    try {
        const DecodeControl none;
        FileDecodeInput input(path.string(), none);
        CollectingSink sink(maxReduction);
        decode(input, sink);
    } catch (const PictureError& e) {
        return e.what();
    } catch (const std::exception& e) {
        return std::string("other exception: ") + e.what();
    }
    return "no error";
}

class CodecTest : public scratch::ScratchFolderTest {
protected:
    void SetUp() override
    {
        ScratchFolderTest::SetUp();
        toolresults::ScratchFolder() = folder_;
    }

    fs::path Path(const std::string& name) const { return folder_ / name; }

    // The first `length` bytes of `source` as a file of their own.
    fs::path Cut(const fs::path& source, std::size_t length)
    {
        Bytes bytes = scratch::ReadRaw(source);
        bytes.resize(length);
        const fs::path cut = Path("cut-" + std::to_string(length) + source.extension().string());
        scratch::WriteRaw(cut, bytes);
        return cut;
    }

    // Every cut of the file at the offsets given as fractions of its size,
    // and one byte short, fails as cut short.
    void ExpectCutsFail(const fs::path& source, DecodeFunction decode, int maxReduction = 1)
    {
        const std::size_t size = fs::file_size(source);
        for (const double fraction : {0.002, 0.05, 0.3, 0.6, 0.95}) {
            const auto length = std::max<std::size_t>(
                1, static_cast<std::size_t>(static_cast<double>(size) * fraction));
            const fs::path cut = Cut(source, length);
            EXPECT_EQ(FailureOf(cut, decode, maxReduction),
                      "Cannot read picture " + cut.string() + ": the file is cut short")
                << length << " of " << size << " bytes";
        }
        const fs::path cut = Cut(source, size - 1);
        EXPECT_EQ(FailureOf(cut, decode, maxReduction),
                  "Cannot read picture " + cut.string() + ": the file is cut short")
            << "one byte short";
    }

    void ExpectNotAPicture(DecodeFunction decode)
    {
        const fs::path junk = Path("junk.bin");
        const std::string text = "This is a text file, no picture at all.\n";
        scratch::WriteRaw(junk, Bytes(text.begin(), text.end()));
        EXPECT_EQ(FailureOf(junk, decode), "Cannot read picture " + junk.string() +
                                               ": this is not a picture format Tamvero reads");
    }
};

// A sink that wants the rows first .. first + count - 1 only.
class BandSink : public CollectingSink {
public:
    BandSink(int first, int count, int maxReduction = 1)
        : CollectingSink(maxReduction),
          first_(first),
          count_(count)
    {
    }
    bool WantsRow(int y) const override { return y >= first_ && y < first_ + count_; }

private:
    int first_, count_;
};

// --- JPEG ---------------------------------------------------------------

// How far a progressive file at 1/8 may be from djpeg's 1/8 where libjpeg
// smooths a subsampled chroma whose last bits never came: the decoder's
// block smoothing is off at 1/8 (it would move the DC of a luma whose AC
// scans are passed over). Measured 2 on Pattern; 0 for every other file,
// 4:2:0 too (its chroma's AC scans are decoded at 1/8).
constexpr int kUnrefinedChromaTolerance = 2;

struct JpegCase {
    const char* name;
    const char* cjpegOptions;
    int channels;             // of the source picture
    int eighthTolerance = 0;  // from djpeg at 1/8, of a progressive file
    bool flatChroma = false;  // FlatChromaPattern instead of Pattern
};

class JpegScaled : public CodecTest, public testing::WithParamInterface<JpegCase> {
protected:
    void SetUp() override
    {
        CodecTest::SetUp();
        if (!HaveTool("cjpeg") || !HaveTool("djpeg"))
            GTEST_SKIP() << "cjpeg and djpeg (libjpeg-turbo-progs) are not installed";
        source_ = Path("source.pnm");
        WritePpm(source_, GetParam().flatChroma ? FlatChromaPattern(77, 45)
                                                : Pattern(77, 45, GetParam().channels));
        jpeg_ = Path("picture.jpg");
        Shell(std::string("cjpeg -quality 90 ") + GetParam().cjpegOptions + " -outfile " +
              jpeg_.string() + " " + source_.string());
    }

    // djpeg's decode reduced by 1, 2, 4 or 8 each way.
    Image Reference(int reduction)
    {
        const fs::path out = Path("reference-" + std::to_string(reduction) + ".pnm");
        Shell("djpeg -scale 1/" + std::to_string(reduction) + " -pnm -outfile " + out.string() +
              " " + jpeg_.string());
        return ReadPnm(out);
    }

    fs::path source_, jpeg_;
};

// Every reduction gives djpeg's bytes (the same library, its default DCT and
// upsampling), except a progressive file at 1/8: see below. A sink that
// allows 3 gets 2, the largest power of two within it.
TEST_P(JpegScaled, MatchesDjpegAtEveryScale)
{
    const bool progressive =
        std::string(GetParam().cjpegOptions).find("progressive") != std::string::npos;
    for (const int allowed : {1, 2, 3, 4, 8}) {
        const int reduction = allowed == 3 ? 2 : allowed;
        if (progressive && reduction == 8)
            continue;
        SCOPED_TRACE(allowed);
        const CollectingSink sink = DecodeFile(jpeg_, DecodeJpeg, allowed);
        EXPECT_EQ(sink.reduction, reduction);
        ExpectSame(sink.image, Reference(reduction));
        EXPECT_EQ(sink.orientation, Orientation::Normal);
    }
}

// At 1/8 a progressive file is decoded from its DC scans alone (a 4:2:0
// chroma from its AC scans too): djpeg's own 1/8, whatever the sampling.
class JpegProgressive : public JpegScaled {};

TEST_P(JpegProgressive, EighthFromItsDcScans)
{
    const CollectingSink sink = DecodeFile(jpeg_, DecodeJpeg, 8);
    ASSERT_EQ(sink.image.width, 10);
    ASSERT_EQ(sink.image.height, 6);
    const Image reference = Reference(8);
    ASSERT_EQ(sink.image.channels, reference.channels);
    EXPECT_LE(MaxDifference(sink.image, reference), GetParam().eighthTolerance);
}

TEST_P(JpegScaled, CutFilesFailAtEveryScale)
{
    ExpectCutsFail(jpeg_, DecodeJpeg, 1);
    ExpectCutsFail(jpeg_, DecodeJpeg, 8);
}

// A sink that wants only the top rows (the "Actual size" page, a zoom into
// the top): those rows are djpeg's, no other row is delivered, and the rest
// of the file is still read to its end, so a cut past the wanted rows fails.
class TopRowsSink : public CollectingSink {
public:
    bool WantsRow(int y) const override { return y < kRows; }
    static constexpr int kRows = 9;
};

// One that wants a band in the middle (a page moved down the picture): the
// rows above it are skipped, not delivered, and the band is djpeg's.
class MiddleRowsSink : public CollectingSink {
public:
    bool WantsRow(int y) const override { return y >= kFirst && y < kFirst + kRows; }
    static constexpr int kFirst = 19;  // neither a block's nor a restart interval's edge
    static constexpr int kRows = 7;
};

TEST_P(JpegScaled, OnlyTheWantedMiddleRows)
{
    const Image reference = Reference(1);
    const std::size_t rowBytes = static_cast<std::size_t>(reference.width * reference.channels);
    const DecodeControl none;
    FileDecodeInput input(jpeg_.string(), none);
    MiddleRowsSink sink;
    DecodeJpeg(input, sink);
    const auto from = static_cast<std::ptrdiff_t>(MiddleRowsSink::kFirst * rowBytes);
    const auto to =
        static_cast<std::ptrdiff_t>((MiddleRowsSink::kFirst + MiddleRowsSink::kRows) * rowBytes);
    EXPECT_TRUE(std::equal(sink.image.bytes.begin() + from, sink.image.bytes.begin() + to,
                           reference.bytes.begin() + from));
    EXPECT_TRUE(std::all_of(sink.image.bytes.begin(), sink.image.bytes.begin() + from,
                            [](std::uint8_t b) { return b == 0; }))
        << "rows above the band were delivered";
}

TEST_P(JpegScaled, OnlyTheWantedTopRows)
{
    const Image reference = Reference(1);
    const std::size_t rowBytes = static_cast<std::size_t>(reference.width * reference.channels);
    {
        const DecodeControl none;
        FileDecodeInput input(jpeg_.string(), none);
        TopRowsSink sink;
        DecodeJpeg(input, sink);
        EXPECT_FALSE(sink.Complete()) << "rows past the wanted ones came";
        EXPECT_TRUE(std::equal(sink.image.bytes.begin(),
                               sink.image.bytes.begin() +
                                   static_cast<std::ptrdiff_t>(TopRowsSink::kRows * rowBytes),
                               reference.bytes.begin()));
    }
    const std::size_t size = fs::file_size(jpeg_);
    for (const std::size_t length : {size * 3 / 4, size - 1}) {
        const fs::path cut = Cut(jpeg_, length);
        const DecodeControl none;
        FileDecodeInput input(cut.string(), none);
        TopRowsSink sink;
        try {
            DecodeJpeg(input, sink);
            ADD_FAILURE() << length << " of " << size << " bytes: no error";
        } catch (const PictureError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Cannot read picture " + cut.string() + ": the file is cut short");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, JpegScaled,
                         testing::Values(JpegCase{"Baseline420", "-sample 2x2", 3},
                                         JpegCase{"Baseline444", "-sample 1x1", 3},
                                         JpegCase{"Grey", "-grayscale", 1},
                                         JpegCase{"Progressive420", "-progressive -sample 2x2", 3},
                                         JpegCase{"Progressive444", "-progressive -sample 1x1", 3},
                                         JpegCase{"ProgressiveGrey", "-progressive -grayscale", 1},
                                         JpegCase{"Restarts", "-restart 1 -sample 2x1", 3}),
                         [](const testing::TestParamInfo<JpegCase>& param) {
                             return param.param.name;
                         });

INSTANTIATE_TEST_SUITE_P(
    Kinds, JpegProgressive,
    testing::Values(JpegCase{"Progressive420", "-progressive -sample 2x2", 3},
                    JpegCase{"Progressive420FlatChroma", "-progressive -sample 2x2", 3, 0, true},
                    JpegCase{"Progressive444", "-progressive -sample 1x1", 3},
                    JpegCase{"ProgressiveGrey", "-progressive -grayscale", 1},
                    JpegCase{"Progressive422Restarts", "-progressive -sample 2x1 -restart 1", 3},
                    JpegCase{"Progressive440", "-progressive -sample 1x2", 3}),
    [](const testing::TestParamInfo<JpegCase>& param) { return param.param.name; });

// ImageMagick's plasma (fixed seed), where a chroma flat over each MCU was
// up to 21 levels from libjpeg's own 1/8 on most bytes: every sampling is
// djpeg's at 1/8. Past the decoder's memory bound for a 4:2:0 chroma (here
// given as 0) that chroma is decoded from its DC alone: the luma and the
// other samplings are still djpeg's, and 4:2:0 within kFlatChromaTolerance.
struct PlasmaSampling {
    const char* sampling;
    int flatTolerance;  // from djpeg's 1/8 with a flat chroma
};

// Measured 21 on this plasma (the issue's 1600 x 1200 picture), with room
// for another build of the library; a saturated colour edge may give more
// (13 to 78 on bench/photos made progressive).
constexpr int kFlatChromaTolerance = 24;

TEST_F(CodecTest, PlasmaAtAnEighthIsDjpegsForEverySampling)
{
    if (!HaveTool("cjpeg") || !HaveTool("djpeg") || !HaveTool("convert"))
        GTEST_SKIP() << "cjpeg, djpeg or ImageMagick is not installed";
    const fs::path source = Path("plasma.ppm");
    Shell("convert -size 1600x1200 -seed 7 plasma:fractal " + source.string());
    for (const PlasmaSampling c :
         {PlasmaSampling{"2x2", kFlatChromaTolerance}, PlasmaSampling{"2x1", 0},
          PlasmaSampling{"1x2", 0}, PlasmaSampling{"1x1", 0}}) {
        SCOPED_TRACE(c.sampling);
        const fs::path jpeg = Path(std::string("plasma-") + c.sampling + ".jpg");
        const fs::path reference = Path(std::string("plasma-") + c.sampling + ".ppm");
        Shell(std::string("cjpeg -quality 90 -progressive -sample ") + c.sampling + " -outfile " +
              jpeg.string() + " " + source.string());
        Shell("djpeg -scale 1/8 -pnm -outfile " + reference.string() + " " + jpeg.string());
        const Image expected = ReadPnm(reference);
        const CollectingSink sink = DecodeFile(jpeg, DecodeJpeg, 8);
        ASSERT_EQ(sink.reduction, 8);
        ExpectSame(sink.image, expected);

        const DecodeControl none;
        FileDecodeInput input(jpeg.string(), none);
        CollectingSink flat(8);
        DecodeJpegWithin(input, flat, 0);
        ASSERT_EQ(flat.image.bytes.size(), expected.bytes.size());
        const int worst = MaxDifference(flat.image, expected);
        EXPECT_LE(worst, c.flatTolerance);
        if (c.flatTolerance > 0) {
            EXPECT_GT(worst, 0) << "the chroma was not decoded from its DC alone";
        }
    }
}

// A progressive file tall enough that a band of rows in its middle leaves
// most rows of blocks out of the coefficients kept: the band is still
// djpeg's at every scale (at 1/8 within the case's tolerance), after every
// refinement scan of the rows left out was parsed from what the store
// remembers of them.
class JpegProgressiveBand : public CodecTest, public testing::WithParamInterface<JpegCase> {};

TEST_P(JpegProgressiveBand, IsDjpegsAtEveryScale)
{
    if (!HaveTool("cjpeg") || !HaveTool("djpeg"))
        GTEST_SKIP() << "cjpeg and djpeg (libjpeg-turbo-progs) are not installed";
    WritePpm(Path("source.pnm"), Pattern(77, 400, GetParam().channels));
    const fs::path jpeg = Path("picture.jpg");
    Shell(std::string("cjpeg -quality 90 ") + GetParam().cjpegOptions + " -outfile " +
          jpeg.string() + " " + Path("source.pnm").string());
    for (const int reduction : {1, 2, 4, 8}) {
        const fs::path out = Path("reference-" + std::to_string(reduction) + ".pnm");
        Shell("djpeg -scale 1/" + std::to_string(reduction) + " -pnm -outfile " + out.string() +
              " " + jpeg.string());
        const Image reference = ReadPnm(out);
        const std::size_t rowBytes = static_cast<std::size_t>(reference.width * reference.channels);
        // Picture rows 176 to 183, from the top edge of an MCU row (whose
        // upsampling reads the row of blocks above), and 181 to 187, inside
        // one; at this scale.
        for (const auto [top, rows] : {std::array{176, 8}, std::array{181, 7}}) {
            SCOPED_TRACE(testing::Message() << "1/" << reduction << ", from row " << top);
            const int first = top / reduction;
            const int count = std::max(1, rows / reduction);
            const DecodeControl control;
            FileDecodeInput input(jpeg.string(), control);
            BandSink sink(first, count, reduction);
            DecodeJpeg(input, sink);
            ASSERT_EQ(sink.reduction, reduction);
            ASSERT_EQ(sink.image.bytes.size(), reference.bytes.size());
            const auto from =
                static_cast<std::ptrdiff_t>(static_cast<std::size_t>(first) * rowBytes);
            const auto to =
                static_cast<std::ptrdiff_t>(static_cast<std::size_t>(first + count) * rowBytes);
            int worst = 0;
            for (auto i = from; i < to; ++i)
                worst = std::max(worst, std::abs(sink.image.bytes[static_cast<std::size_t>(i)] -
                                                 reference.bytes[static_cast<std::size_t>(i)]));
            EXPECT_LE(worst, reduction == 8 ? GetParam().eighthTolerance : 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, JpegProgressiveBand,
    testing::Values(JpegCase{"Progressive420", "-progressive -sample 2x2", 3},
                    JpegCase{"Progressive444", "-progressive -sample 1x1", 3},
                    JpegCase{"ProgressiveGrey", "-progressive -grayscale", 1},
                    JpegCase{"Progressive422Restarts", "-progressive -sample 2x1 -restart 1", 3},
                    JpegCase{"ArithmeticProgressive420", "-arithmetic -progressive -sample 2x2",
                             3}),
    [](const testing::TestParamInfo<JpegCase>& param) { return param.param.name; });

// Scan scripts (cjpeg -scans) that leave the last bits of some AC terms
// unsent, so that libjpeg smooths the blocks while it decodes (it makes up
// low AC terms from the neighbours' DC); with splits of the spectrum and
// refinements in either order. Each is djpeg's at 1/1, 1/2 and 1/4, whole
// and in a band of a tall picture, and at 1/8 as its DC scans give it.
struct ScanScriptCase {
    const char* name;
    const char* cjpegOptions;
    int channels;
    const char* script;
    int eighthTolerance = 0;
    // The scans in the file, by their index in the script, when cjpeg's
    // order is not enough (it refuses a scan sent twice): "0 1 1 2*50" is
    // scan 0, scan 1 twice, then scan 2 fifty times.
    const char* order = "";
};

// The bytes of a JPEG with its scans (each with the tables sent before
// it) in the order given.
Bytes ReorderScans(const Bytes& jpeg, const std::string& order)
{
    Bytes head, tail;
    std::vector<Bytes> scans;
    Bytes pending;  // tables since the last scan
    std::size_t at = 2;
    head.assign(jpeg.begin(), jpeg.begin() + 2);
    while (at + 2 <= jpeg.size() && jpeg[at] == 0xFF) {
        const std::uint8_t marker = jpeg[at + 1];
        if (marker == 0xD9) {
            tail.assign(jpeg.begin() + static_cast<std::ptrdiff_t>(at), jpeg.end());
            break;
        }
        if (at + 4 > jpeg.size())
            break;
        std::size_t end = at + 2 + (std::size_t{jpeg[at + 2]} << 8 | jpeg[at + 3]);
        if (marker == 0xDA) {  // the data runs to the next marker but RSTn
            while (end + 1 < jpeg.size() && !(jpeg[end] == 0xFF && jpeg[end + 1] != 0 &&
                                              (jpeg[end + 1] < 0xD0 || jpeg[end + 1] > 0xD7)))
                ++end;
        }
        const Bytes segment(jpeg.begin() + static_cast<std::ptrdiff_t>(at),
                            jpeg.begin() + static_cast<std::ptrdiff_t>(end));
        if (marker == 0xDA) {
            pending.insert(pending.end(), segment.begin(), segment.end());
            scans.push_back(pending);
            pending.clear();
        } else if (marker == 0xC4 || marker == 0xCC || marker == 0xDD || !scans.empty()) {
            pending.insert(pending.end(), segment.begin(), segment.end());
        } else {
            head.insert(head.end(), segment.begin(), segment.end());
        }
        at = end;
    }
    EXPECT_FALSE(tail.empty()) << "no end marker";
    Bytes out = head;
    std::istringstream words(order);
    for (std::string word; words >> word;) {
        const std::size_t star = word.find('*');
        const auto scan = static_cast<std::size_t>(std::stoi(word.substr(0, star)));
        const int copies = star == std::string::npos ? 1 : std::stoi(word.substr(star + 1));
        EXPECT_LT(scan, scans.size());
        for (int i = 0; i < copies && scan < scans.size(); ++i)
            out.insert(out.end(), scans[scan].begin(), scans[scan].end());
    }
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

class JpegScanScript : public CodecTest, public testing::WithParamInterface<ScanScriptCase> {
protected:
    void SetUp() override
    {
        CodecTest::SetUp();
        if (!HaveTool("cjpeg") || !HaveTool("djpeg"))
            GTEST_SKIP() << "cjpeg and djpeg (libjpeg-turbo-progs) are not installed";
    }

    fs::path Encode(int width, int height)
    {
        const ScanScriptCase& c = GetParam();
        WritePpm(Path("source.pnm"), Pattern(width, height, c.channels));
        const std::string script = c.script;
        scratch::WriteRaw(Path("scans.txt"), Bytes(script.begin(), script.end()));
        const fs::path jpeg = Path("picture.jpg");
        Shell(std::string("cjpeg -quality 90 ") + c.cjpegOptions + " -scans " +
              Path("scans.txt").string() + " -outfile " + jpeg.string() + " " +
              Path("source.pnm").string());
        if (*c.order)
            scratch::WriteRaw(jpeg, ReorderScans(scratch::ReadRaw(jpeg), c.order));
        return jpeg;
    }

    Image Reference(const fs::path& jpeg, int reduction)
    {
        const fs::path out = Path("reference-" + std::to_string(reduction) + ".pnm");
        Shell("djpeg -scale 1/" + std::to_string(reduction) + " -pnm -outfile " + out.string() +
              " " + jpeg.string());
        return ReadPnm(out);
    }
};

TEST_P(JpegScanScript, IsDjpegsAtEveryScale)
{
    const fs::path jpeg = Encode(77, 45);
    for (const int reduction : {1, 2, 4, 8}) {
        SCOPED_TRACE(reduction);
        const CollectingSink sink = DecodeFile(jpeg, DecodeJpeg, reduction);
        ASSERT_EQ(sink.reduction, reduction);
        const Image reference = Reference(jpeg, reduction);
        ASSERT_EQ(sink.image.width, reference.width);
        ASSERT_EQ(sink.image.height, reference.height);
        EXPECT_LE(MaxDifference(sink.image, reference),
                  reduction == 8 ? GetParam().eighthTolerance : 0);
    }
}

// In a band of a tall picture most rows of blocks are not kept whole; the
// band starts at the second MCU row (where libjpeg reads past its access),
// in the middle and at the last rows.
TEST_P(JpegScanScript, BandIsDjpegsAtEveryScale)
{
    const fs::path jpeg = Encode(61, 300);
    for (const int reduction : {1, 2, 4}) {
        const Image reference = Reference(jpeg, reduction);
        const std::size_t rowBytes = static_cast<std::size_t>(reference.width * reference.channels);
        for (const auto [top, rows] :
             {std::array{16, 9}, std::array{131, 20}, std::array{290, 10}}) {
            SCOPED_TRACE(testing::Message() << "1/" << reduction << ", from row " << top);
            const int first = top / reduction;
            const int count = std::max(1, rows / reduction);
            const DecodeControl control;
            FileDecodeInput input(jpeg.string(), control);
            BandSink sink(first, count, reduction);
            DecodeJpeg(input, sink);
            ASSERT_EQ(sink.image.bytes.size(), reference.bytes.size());
            const auto from =
                static_cast<std::ptrdiff_t>(static_cast<std::size_t>(first) * rowBytes);
            const auto to =
                static_cast<std::ptrdiff_t>(static_cast<std::size_t>(first + count) * rowBytes);
            EXPECT_TRUE(std::equal(sink.image.bytes.begin() + from, sink.image.bytes.begin() + to,
                                   reference.bytes.begin() + from));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, JpegScanScript,
    testing::Values(
        ScanScriptCase{"GreyNeverRefined", "-grayscale", 1, "0: 0 0 0 1;\n0: 1 63 0 1;\n"},
        ScanScriptCase{"GreyLowBandNeverRefined", "-grayscale", 1,
                       "0: 0 0 0 0;\n0: 1 5 0 2;\n0: 6 63 0 0;\n0: 1 5 2 1;\n"},
        ScanScriptCase{"Colour420NeverRefined", "-sample 2x2", 3,
                       "0 1 2: 0 0 0 1;\n0: 1 63 0 1;\n1: 1 63 0 1;\n2: 1 63 0 1;\n",
                       kUnrefinedChromaTolerance},
        ScanScriptCase{"Colour440LumaNeverRefined", "-sample 1x2", 3,
                       "0 1 2: 0 0 0 0;\n0: 1 63 0 2;\n1: 1 63 0 0;\n2: 1 63 0 0;\n"
                       "0: 1 63 2 1;\n"},
        ScanScriptCase{"Colour422DcRefinedLast", "-sample 2x1", 3,
                       "0 1 2: 0 0 0 2;\n1: 1 63 0 1;\n2: 1 63 0 1;\n0: 1 63 0 1;\n"
                       "0 1 2: 0 0 2 1;\n"},
        // Scans sent again (libjpeg takes a repeated DC scan or first AC
        // scan without a point transform), between the first scans and the
        // refinements of other bands, where the store keeps nothing of the
        // repeated ones.
        ScanScriptCase{"GreyScansRepeated", "-grayscale", 1,
                       "0: 0 0 0 1;\n0: 1 5 0 0;\n0: 6 63 0 2;\n0: 6 63 2 1;\n0: 0 0 1 0;\n"
                       "0: 6 63 1 0;\n",
                       0, "0 1 1 2 1 3 4 5 1"},
        ScanScriptCase{"Colour420ScansRepeated", "-sample 2x2", 3,
                       "0 1 2: 0 0 0 0;\n0: 1 9 0 0;\n0: 10 63 0 1;\n1: 1 63 0 0;\n"
                       "2: 1 63 0 0;\n0: 10 63 1 0;\n",
                       0, "0 1 0 3 2 1 4 3 5 0 1"},
        ScanScriptCase{"GreyLastCoefficientSentAThousandTimes", "-grayscale", 1,
                       "0: 0 0 0 0;\n0: 1 62 0 0;\n0: 63 63 0 0;\n", 0, "0 1 2*1000"},
        // Arithmetic coding: a refinement also reads the coefficients below
        // its band, here sent whole, twice.
        ScanScriptCase{"ArithmeticGreyRefinedAboveARepeatedBand", "-arithmetic -grayscale", 1,
                       "0: 0 0 0 0;\n0: 1 5 0 0;\n0: 6 63 0 1;\n0: 6 63 1 0;\n", 0, "0 1 2 1 3 1"}),
    [](const testing::TestParamInfo<ScanScriptCase>& param) { return param.param.name; });

// Scans in an order libjpeg calls an inconsistent progression (djpeg warns
// and exits with 2): refused as damaged at every scale, also at 1/8, where
// the AC scans are passed over and libjpeg never sees them. A consistent
// order of the same scans decodes.
struct ProgressionCase {
    const char* name;
    const char* cjpegOptions;
    const char* script;
    const char* order;
    bool consistent;
};

class JpegProgression : public CodecTest, public testing::WithParamInterface<ProgressionCase> {};

TEST_P(JpegProgression, OneVerdictAtEveryScale)
{
    if (!HaveTool("cjpeg") || !HaveTool("djpeg"))
        GTEST_SKIP() << "cjpeg and djpeg (libjpeg-turbo-progs) are not installed";
    const ProgressionCase& c = GetParam();
    WritePpm(Path("source.pnm"), Pattern(77, 45, 3));
    const std::string script = c.script;
    scratch::WriteRaw(Path("scans.txt"), Bytes(script.begin(), script.end()));
    const fs::path jpeg = Path("picture.jpg");
    Shell(std::string("cjpeg -quality 90 ") + c.cjpegOptions + " -scans " +
          Path("scans.txt").string() + " -outfile " + jpeg.string() + " " +
          Path("source.pnm").string());
    scratch::WriteRaw(jpeg, ReorderScans(scratch::ReadRaw(jpeg), c.order));
    const int djpeg = toolresults::Run("djpeg -outfile /dev/null " + jpeg.string());
    ASSERT_EQ(djpeg, c.consistent ? 0 : 2 << 8) << "djpeg's own verdict";
    const std::string expected =
        c.consistent ? "no error"
                     : "Cannot read picture " + jpeg.string() + ": the file is damaged";
    for (const int reduction : {1, 2, 8})
        EXPECT_EQ(FailureOf(jpeg, DecodeJpeg, reduction), expected) << "1/" << reduction;
}

INSTANTIATE_TEST_SUITE_P(
    Orders, JpegProgression,
    testing::Values(
        ProgressionCase{"RefinementBeforeItsFirstScan", "-grayscale",
                        "0: 0 0 0 0;\n0: 1 63 0 1;\n0: 1 63 1 0;\n", "0 2 1", false},
        ProgressionCase{"FirstScanWithAPointTransformTwice", "-grayscale",
                        "0: 0 0 0 0;\n0: 1 63 0 1;\n0: 1 63 1 0;\n", "0 1 1 2", false},
        ProgressionCase{"RefinementTwice", "-grayscale",
                        "0: 0 0 0 0;\n0: 1 63 0 1;\n0: 1 63 1 0;\n", "0 1 2 2", false},
        ProgressionCase{"AcBeforeAnyDc", "-grayscale", "0: 0 0 0 0;\n0: 1 63 0 0;\n", "1 0", false},
        ProgressionCase{"ChromaRefinedBeforeItsFirstScan", "-sample 2x2",
                        "0 1 2: 0 0 0 0;\n0: 1 63 0 0;\n1: 1 63 0 1;\n1: 1 63 1 0;\n"
                        "2: 1 63 0 0;\n",
                        "0 1 3 2 4", false},
        ProgressionCase{"PartOfABandRefinedBeforeItsFirstScan", "-grayscale",
                        "0: 0 0 0 0;\n0: 1 5 0 1;\n0: 6 63 0 1;\n0: 1 63 1 0;\n", "0 1 3 2", false},
        ProgressionCase{"Consistent", "-sample 2x2",
                        "0 1 2: 0 0 0 0;\n0: 1 63 0 0;\n1: 1 63 0 1;\n1: 1 63 1 0;\n"
                        "2: 1 63 0 0;\n",
                        "0 2 1 4 3", true}),
    [](const testing::TestParamInfo<ProgressionCase>& param) { return param.param.name; });

// An APP1 segment holding an EXIF block whose first directory has the
// orientation entry, in either byte order.
Bytes ExifSegment(unsigned orientation, bool littleEndian, unsigned type = 3)
{
    const auto u16 = [&](Bytes& out, unsigned value) {
        if (littleEndian) {
            out.push_back(static_cast<std::uint8_t>(value));
            out.push_back(static_cast<std::uint8_t>(value >> 8));
        } else {
            out.push_back(static_cast<std::uint8_t>(value >> 8));
            out.push_back(static_cast<std::uint8_t>(value));
        }
    };
    const auto u32 = [&](Bytes& out, unsigned value) {
        if (littleEndian) {
            u16(out, value & 0xFFFF);
            u16(out, value >> 16);
        } else {
            u16(out, value >> 16);
            u16(out, value & 0xFFFF);
        }
    };
    Bytes exif = {'E', 'x', 'i', 'f', 0, 0};
    exif.push_back(littleEndian ? 'I' : 'M');
    exif.push_back(littleEndian ? 'I' : 'M');
    u16(exif, 42);
    u32(exif, 8);  // the first directory follows the header
    u16(exif, 2);  // two entries: a resolution unit, then the orientation
    u16(exif, 0x0128);
    u16(exif, 3);
    u32(exif, 1);
    u16(exif, 2);
    u16(exif, 0);
    u16(exif, 0x0112);
    u16(exif, type);
    u32(exif, 1);
    u16(exif, orientation);
    u16(exif, 0);
    u32(exif, 0);  // no next directory
    return exif;
}

TEST(ExifOrientation, ReadsTheTagInBothByteOrdersAndNothingElse)
{
    for (unsigned value = 1; value <= 8; ++value) {
        EXPECT_EQ(OrientationFromExif(ExifSegment(value, true)), static_cast<Orientation>(value));
        EXPECT_EQ(OrientationFromExif(ExifSegment(value, false)), static_cast<Orientation>(value));
    }
    EXPECT_EQ(OrientationFromExif(ExifSegment(0, true)), std::nullopt);
    EXPECT_EQ(OrientationFromExif(ExifSegment(9, false)), std::nullopt);
    EXPECT_EQ(OrientationFromExif(ExifSegment(6, true, 4)), std::nullopt) << "a LONG, not a SHORT";
    Bytes segment = ExifSegment(6, true);
    // Cut anywhere inside the orientation entry: nothing read beyond the end.
    for (std::size_t length = 0; length < 6 + 8 + 2 + 12 + 10; ++length) {
        const std::span<const std::uint8_t> cut(segment.data(), length);
        EXPECT_EQ(OrientationFromExif(cut), std::nullopt) << length;
    }
    Bytes xmp = segment;
    xmp[0] = 'h';
    EXPECT_EQ(OrientationFromExif(xmp), std::nullopt);
    Bytes farDirectory = segment;
    farDirectory[6 + 4] = 0xF0;  // the first directory's offset past the end
    EXPECT_EQ(OrientationFromExif(farDirectory), std::nullopt);
}

// The segment's end as the bound: an orientation entry whose last byte is
// the segment's last (no next-directory offset after it) is read; one byte
// less and there is no entry.
TEST(ExifOrientation, AnEntryEndingWithTheSegmentIsRead)
{
    const std::size_t entryEnd = 6 + 8 + 2 + 12 + 12;  // prefix, header, count, two entries
    for (const bool little : {true, false}) {
        SCOPED_TRACE(little);
        const Bytes segment = ExifSegment(6, little);
        ASSERT_EQ(segment.size(), entryEnd + 4);
        EXPECT_EQ(OrientationFromExif(std::span(segment.data(), entryEnd)), Orientation::Rotate90);
        EXPECT_EQ(OrientationFromExif(std::span(segment.data(), entryEnd - 1)), std::nullopt);
    }
}

class JpegOrientation : public CodecTest {};

// The tag reaches the sink with the stored size; the pixels stay as stored.
TEST_F(JpegOrientation, EachTagReachesTheSinkWithTheStoredRows)
{
    if (!HaveTool("cjpeg") || !HaveTool("djpeg"))
        GTEST_SKIP() << "cjpeg and djpeg (libjpeg-turbo-progs) are not installed";
    WritePpm(Path("source.pnm"), Pattern(40, 24, 3));
    Shell("cjpeg -outfile " + Path("plain.jpg").string() + " " + Path("source.pnm").string());
    Shell("djpeg -pnm -outfile " + Path("plain.pnm").string() + " " + Path("plain.jpg").string());
    const Bytes plain = scratch::ReadRaw(Path("plain.jpg"));
    for (unsigned value = 1; value <= 8; ++value) {
        SCOPED_TRACE(value);
        const Bytes exif = ExifSegment(value, value % 2 == 0);
        const auto length = exif.size() + 2;
        Bytes tagged(plain.begin(), plain.begin() + 2);  // SOI
        tagged.insert(tagged.end(), {0xFF, 0xE1, static_cast<std::uint8_t>(length >> 8),
                                     static_cast<std::uint8_t>(length)});
        tagged.insert(tagged.end(), exif.begin(), exif.end());
        tagged.insert(tagged.end(), plain.begin() + 2, plain.end());
        const fs::path path = Path("tagged.jpg");
        scratch::WriteRaw(path, tagged);
        const CollectingSink sink = DecodeFile(path, DecodeJpeg);
        EXPECT_EQ(sink.orientation, static_cast<Orientation>(value));
        ExpectSame(sink.image, ReadPnm(Path("plain.pnm")));
    }
}

// ImageMagick writes CMYK as Photoshop does (inverted, with an Adobe
// segment) and reads it back to RGB by the naive rule, as the decoder does;
// it rounds where the decoder truncates.
TEST_F(CodecTest, CmykJpegAsImageMagickReadsIt)
{
    if (!HaveTool("convert"))
        GTEST_SKIP() << "ImageMagick (imagemagick) is not installed";
    WritePpm(Path("source.pnm"), Pattern(40, 24, 3));
    const fs::path jpeg = Path("cmyk.jpg");
    Shell("convert " + Path("source.pnm").string() + " -colorspace CMYK -quality 95 " +
          jpeg.string());
    Shell("convert " + jpeg.string() + " -colorspace sRGB -depth 8 " +
          Path("reference.ppm").string());
    const CollectingSink sink = DecodeFile(jpeg, DecodeJpeg);
    EXPECT_EQ(sink.format, PixelFormat::Rgb);
    const Image reference = ReadPnm(Path("reference.ppm"));
    ASSERT_EQ(sink.image.bytes.size(), reference.bytes.size());
    EXPECT_LE(MaxDifference(sink.image, reference), 1);
}

// A receiver that takes every row at full size and keeps nothing.
class NothingKept : public RowSink {
public:
    void Begin(const PictureInfo&, int) override {}
    void Row(int, const std::uint8_t*) override {}
    void Pixels(int, int, int, int, const std::uint8_t*) override {}
};

// A progressive JPEG whose frame header says 30000 x 20000 in three
// components none of them subsampled (600 megapixels, within the limit;
// the rest of the file a 64 x 48 picture's, then 4 MB of zeros past its end
// marker, room enough for a first scan of 28 million blocks): every row
// wanted at full size would keep 28 million blocks of coefficients, 3.6 GB,
// past the store's 2 GiB. It is refused as needing more memory than that
// before any of it is allocated (in a child whose address space is limited
// to what it had plus 64 MB).
TEST_F(CodecTest, ProgressiveStoreRefusesMoreThanItsBound)
{
    Bytes bytes = scratch::ReadRaw(fs::path(TAMVERO_CODEC_DATA) / "progressive-30000x20000.jpg");
    bytes.resize(bytes.size() + (4u << 20), 0);
    const std::string file = Path("padded.jpg").string();
    scratch::WriteRaw(file, bytes);
    const auto decode = [&]() -> std::string {
        try {
            const DecodeControl none;
            FileDecodeInput input(file, none);
            NothingKept sink;
            DecodeJpeg(input, sink);
        } catch (const PictureError& e) {
            return e.what();
        } catch (const std::bad_alloc&) {
            return "out of memory";
        }
        return "decoded";
    };
#ifdef _WIN32
    // No address-space limit for a process here: the verdict alone.
    const std::string result = decode();
#else
    const std::string result = childtest::InChild(
        [&]() -> std::string {
            std::ifstream statm("/proc/self/statm");
            std::uint64_t pages = 0;
            statm >> pages;
            const rlim_t limit = pages * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (64u << 20);
            const rlimit r{limit, limit};
            if (::setrlimit(RLIMIT_AS, &r) != 0)
                return "setrlimit failed";
            return decode();
        },
        60);
#endif
    EXPECT_EQ(result,
              "Cannot read picture " + file +
                  ": the picture needs more than the 2 GiB of memory Tamvero allows itself");
}

// A progressive file's first scan sends the DC of every block, a Huffman
// code each at least a bit, so a file too short for that is refused before
// its coefficients are sized (tests/data/sizes). A flat picture comes near
// that bound (its DC differences all 0), and arithmetic coding goes far
// below it (361 bytes for the 24,576 blocks of a 1024 x 1024 4:2:0
// picture): each still reads as djpeg reads it.
TEST_F(CodecTest, FlatProgressiveFilesNearOrBelowABitABlockRead)
{
    if (!HaveTool("cjpeg") || !HaveTool("djpeg"))
        GTEST_SKIP() << "cjpeg and djpeg (libjpeg-turbo-progs) are not installed";
    const fs::path source = Path("flat.pnm");
    WritePpm(source, Image{1024, 1024, 3, Bytes(std::size_t{1024} * 1024 * 3, 120)});
    for (const char* options :
         {"-progressive -sample 2x2", "-progressive -grayscale", "-progressive -arithmetic",
          "-progressive -arithmetic -grayscale"}) {
        SCOPED_TRACE(options);
        const fs::path jpeg = Path("flat.jpg"), reference = Path("flat-reference.pnm");
        Shell(std::string("cjpeg ") + options + " -outfile " + jpeg.string() + " " +
              source.string());
        Shell("djpeg -pnm -outfile " + reference.string() + " " + jpeg.string());
        ExpectSame(DecodeFile(jpeg, DecodeJpeg).image, ReadPnm(reference));
    }
}

TEST_F(CodecTest, JpegFailures)
{
    ExpectNotAPicture(DecodeJpeg);
    // Right magic, then rubbish: damaged, not cut.
    const Bytes bytes = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x02, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
    scratch::WriteRaw(Path("bad.jpg"), bytes);
    EXPECT_EQ(FailureOf(Path("bad.jpg"), DecodeJpeg),
              "Cannot read picture " + Path("bad.jpg").string() + ": the file is damaged");
}

TEST_F(CodecTest, JpegCancelStopsBetweenRows)
{
    if (!HaveTool("cjpeg"))
        GTEST_SKIP() << "cjpeg (libjpeg-turbo-progs) is not installed";
    WritePpm(Path("source.pnm"), Pattern(64, 64, 3));
    for (const char* options : {"", "-progressive"}) {
        const fs::path jpeg = Path("picture.jpg");
        Shell(std::string("cjpeg ") + options + " -outfile " + jpeg.string() + " " +
              Path("source.pnm").string());
        std::atomic<bool> cancel{false};
        int reports = 0;
        DecodeControl control;
        control.cancel = &cancel;
        control.progress = [&](double done) {
            EXPECT_TRUE(done >= 0 && done <= 1) << done;
            if (++reports == 3)
                cancel = true;
        };
        FileDecodeInput input(jpeg.string(), control);
        CollectingSink sink;
        EXPECT_THROW(DecodeJpeg(input, sink), DecodeCancelled) << options;
        EXPECT_FALSE(sink.Complete()) << options;
    }
}

// --- GIF ----------------------------------------------------------------

struct GifCase {
    const char* name;
    const char* convertOptions;  // between the source and the GIF
};

class GifFirstFrame : public CodecTest, public testing::WithParamInterface<GifCase> {};

// ImageMagick writes the GIF and flattens its first frame onto a white
// screen of the GIF's logical size: the reference for position, colour
// tables, transparency and interlacing.
TEST_P(GifFirstFrame, MatchesImageMagicksFlattenedFrame)
{
    if (!HaveTool("convert"))
        GTEST_SKIP() << "ImageMagick (imagemagick) is not installed";
    WritePpm(Path("source.pnm"), Pattern(37, 23, 3));
    const fs::path gif = Path("picture.gif");
    Shell("convert " + Path("source.pnm").string() + " " + GetParam().convertOptions + " " +
          gif.string());
    Shell("convert '" + gif.string() + "[0]' -background white -flatten -alpha off -depth 8 " +
          Path("reference.ppm").string());
    const CollectingSink sink = DecodeFile(gif, DecodeGif);
    EXPECT_EQ(sink.format, PixelFormat::Rgb);
    ExpectSame(sink.image, ReadPnm(Path("reference.ppm")));
    ExpectCutsFail(gif, DecodeGif);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, GifFirstFrame,
    testing::Values(GifCase{"Plain", "-colors 200"},
                    GifCase{"Interlaced", "-colors 64 -interlace GIF"},
                    GifCase{"PlacedOnALargerScreen", "-colors 32 -repage 60x40+11+7"},
                    GifCase{
                        "Transparent",
                        "-colors 16 -fill none -draw 'rectangle 5,5 20,15' -transparent '#000'"},
                    GifCase{"TwoFrames", "-colors 16 \\( +clone -negate \\) -loop 0"},
                    GifCase{"TwoColours", "-monochrome"}),
    [](const testing::TestParamInfo<GifCase>& param) { return param.param.name; });

// A first frame larger than its logical screen (ImageMagick's
// `convert -size 3x2 xc:red -fill blue -draw "point 0,0" -repage 2x2+1+1`,
// which writes a 3 x 2 screen and the 3 x 2 frame at 1, 1): the canvas grows
// to 4 x 3 to hold it, white where the frame is not.
TEST_F(CodecTest, GifFrameBeyondItsScreenGrowsTheCanvas)
{
    const fs::path file = fs::path(TAMVERO_CODEC_DATA) / "frame-beyond-screen.gif";
    const CollectingSink sink = DecodeFile(file, DecodeGif);
    ASSERT_EQ(sink.image.width, 4);
    ASSERT_EQ(sink.image.height, 3);
    using Rgb = std::array<int, 3>;
    const Rgb w{255, 255, 255}, r{255, 0, 0}, b{0, 0, 255};
    std::vector<int> expected;
    for (const Rgb& pixel : {w, w, w, w, w, b, r, r, w, r, r, r})
        expected.insert(expected.end(), pixel.begin(), pixel.end());
    EXPECT_EQ(std::vector<int>(sink.image.bytes.begin(), sink.image.bytes.end()), expected);
}

TEST_F(CodecTest, GifFailures) { ExpectNotAPicture(DecodeGif); }

// --- WebP ---------------------------------------------------------------

#ifdef TAMVERO_HAVE_WEBP
constexpr DecodeFunction kWebp = DecodeWebp;

struct WebpCase {
    const char* name;
    const char* cwebpOptions;
    bool alpha;
};

class WebpDecode : public CodecTest, public testing::WithParamInterface<WebpCase> {};

// dwebp, libwebp's own tool, gives the reference: the same bytes, at full
// size and reduced.
TEST_P(WebpDecode, MatchesDwebp)
{
    if (!HaveTool("cwebp") || !HaveTool("dwebp") || !HaveTool("convert"))
        GTEST_SKIP() << "cwebp, dwebp (webp) or ImageMagick (imagemagick) is not installed";
    WritePpm(Path("source.pnm"), Pattern(61, 33, 3));
    fs::path source = Path("source.pnm");
    if (GetParam().alpha) {
        source = Path("source.png");
        Shell("convert " + Path("source.pnm").string() +
              " \\( +clone -fill gray50 -colorize 100 -fill white -draw 'rectangle 0,0 30,16' "
              "-fill black -draw 'rectangle 31,17 60,32' \\) -alpha off -compose copy_opacity "
              "-composite " +
              source.string());
    }
    const fs::path webp = Path("picture.webp");
    Shell(std::string("cwebp -quiet ") + GetParam().cwebpOptions + " " + source.string() + " -o " +
          webp.string());
    // Reduced, libwebp scales while it decodes: dwebp -scale to the same
    // size (61 x 33 at 1/8: 8 x 5, the last block partly outside). A sink
    // that allows 3 gets 2, the largest power of two within it.
    for (const auto [allowed, width, height] :
         {std::array{1, 61, 33}, std::array{2, 31, 17}, std::array{3, 31, 17}, std::array{4, 16, 9},
          std::array{8, 8, 5}}) {
        SCOPED_TRACE(allowed);
        const fs::path reference = Path("reference-" + std::to_string(allowed) + ".pnm");
        Shell("dwebp -quiet " + webp.string() + (GetParam().alpha ? " -pam" : " -ppm") +
              (allowed > 1 ? " -scale " + std::to_string(width) + " " + std::to_string(height)
                           : std::string()) +
              " -o " + reference.string());
        const CollectingSink sink = DecodeFile(webp, kWebp, allowed);
        EXPECT_EQ(sink.format, GetParam().alpha ? PixelFormat::Rgba : PixelFormat::Rgb);
        EXPECT_EQ(sink.reduction, allowed == 3 ? 2 : allowed);
        ExpectSame(sink.image, ReadPnm(reference));
    }
    ExpectCutsFail(webp, kWebp);
    ExpectCutsFail(webp, kWebp, 8);
}

// At full size only the wanted rows are decoded (a crop): they are still
// dwebp's full decoding, the rows next to the band included, where libwebp
// would take the crop's edge for the picture's; the others are not
// delivered; and a file cut past the band still fails.
TEST_P(WebpDecode, OnlyTheWantedRowsAreTheFullDecodings)
{
    if (!HaveTool("cwebp") || !HaveTool("dwebp"))
        GTEST_SKIP() << "cwebp and dwebp (webp) are not installed";
    WritePpm(Path("source.pnm"), Pattern(61, 33, 3));
    const fs::path webp = Path("picture.webp");
    Shell(std::string("cwebp -quiet ") + GetParam().cwebpOptions + " " +
          Path("source.pnm").string() + " -o " + webp.string());
    Shell("dwebp -quiet " + webp.string() + " -ppm -o " + Path("reference.pnm").string());
    const Image reference = ReadPnm(Path("reference.pnm"));
    const std::size_t rowBytes = static_cast<std::size_t>(reference.width * reference.channels);
    // Top, bands from an even and an odd row, one row, the bottom.
    for (const auto [first, count] : {std::array{0, 9}, std::array{10, 7}, std::array{19, 7},
                                      std::array{15, 1}, std::array{27, 6}}) {
        SCOPED_TRACE(testing::Message() << "rows " << first << " to " << first + count - 1);
        const DecodeControl none;
        FileDecodeInput input(webp.string(), none);
        BandSink sink(first, count);
        DecodeWebp(input, sink);
        ASSERT_EQ(sink.image.bytes.size(), reference.bytes.size());
        for (int y = 0; y < reference.height; ++y) {
            const auto at = static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * rowBytes);
            const bool wanted = y >= first && y < first + count;
            const bool same =
                std::equal(sink.image.bytes.begin() + at,
                           sink.image.bytes.begin() + at + static_cast<std::ptrdiff_t>(rowBytes),
                           wanted ? reference.bytes.begin() + at
                                  : std::vector<std::uint8_t>(rowBytes, 0).begin());
            EXPECT_TRUE(same) << "row " << y << (wanted ? " differs" : " was delivered");
        }
    }
    const std::size_t size = fs::file_size(webp);
    for (const std::size_t length : {size * 3 / 4, size - 1}) {
        const fs::path cut = Cut(webp, length);
        const DecodeControl none;
        FileDecodeInput input(cut.string(), none);
        BandSink sink(0, 9);
        try {
            DecodeWebp(input, sink);
            ADD_FAILURE() << length << " of " << size << " bytes: no error";
        } catch (const PictureError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Cannot read picture " + cut.string() + ": the file is cut short");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, WebpDecode,
                         testing::Values(WebpCase{"Lossy", "-q 80", false},
                                         WebpCase{"Lossless", "-lossless", false},
                                         WebpCase{"LossyAlpha", "-q 80", true},
                                         WebpCase{"LosslessAlpha", "-lossless", true}),
                         [](const testing::TestParamInfo<WebpCase>& param) {
                             return param.param.name;
                         });

TEST_F(CodecTest, WebpFailures) { ExpectNotAPicture(kWebp); }
#endif

// --- TIFF ---------------------------------------------------------------

#ifdef TAMVERO_HAVE_TIFF
constexpr DecodeFunction kTiff = DecodeTiff;

struct TiffCase {
    const char* name;
    const char* convertOptions;
    int channels;                         // ImageMagick's decode as reference: 3, or 4 with alpha
    int tolerance;                        // steps of 255 a sample may differ by
    const char* tiffcpOptions = nullptr;  // then copied by libtiff's tiffcp with these
};

class TiffDecode : public CodecTest, public testing::WithParamInterface<TiffCase> {};

// ImageMagick writes the TIFF and decodes it again (its own reader, on
// libtiff's raw strips, not the RGBA interface used here).
TEST_P(TiffDecode, MatchesImageMagick)
{
    if (!HaveTool("convert"))
        GTEST_SKIP() << "ImageMagick (imagemagick) is not installed";
    WritePpm(Path("source.pnm"), Pattern(53, 41, 3));
    const fs::path tiff = Path("picture.tif");
    const fs::path written = GetParam().tiffcpOptions ? Path("written.tif") : tiff;
    Shell("convert " + Path("source.pnm").string() + " " + GetParam().convertOptions + " " +
          written.string());
    if (GetParam().tiffcpOptions) {
        if (!HaveTool("tiffcp"))
            GTEST_SKIP() << "tiffcp (libtiff-tools) is not installed";
        Shell(std::string("tiffcp ") + GetParam().tiffcpOptions + " " + written.string() + " " +
              tiff.string());
    }
    const std::string type = GetParam().channels == 4 ? "TrueColorAlpha" : "TrueColor";
    Shell("convert " + tiff.string() + " -type " + type +
          " -depth 8 pam:" + Path("reference.pam").string());
    const CollectingSink sink = DecodeFile(tiff, kTiff);
    const Image reference = ReadPnm(Path("reference.pam"));
    ASSERT_EQ(reference.channels, GetParam().channels);
    ASSERT_EQ(sink.image.width, reference.width);
    ASSERT_EQ(sink.image.height, reference.height);
    // Grey rows come as grey, ImageMagick's as RGB.
    Image decoded = sink.image;
    if (decoded.channels <= 2) {
        const auto step = static_cast<std::size_t>(decoded.channels);
        decoded.channels += 2;
        decoded.bytes.clear();
        for (std::size_t at = 0; at < sink.image.bytes.size(); at += step) {
            decoded.bytes.insert(decoded.bytes.end(), 3, sink.image.bytes[at]);
            if (step == 2)
                decoded.bytes.push_back(sink.image.bytes[at + 1]);
        }
    }
    ASSERT_EQ(decoded.channels, reference.channels);
    // A fully transparent pixel's colour is lost in libtiff's premultiplied
    // colours (and shows as white anyway): there only alpha is compared.
    Image expected = reference;
    for (Image* image : {&expected, &decoded}) {
        if (image->channels != 4)
            continue;
        for (std::size_t at = 0; at < image->bytes.size(); at += 4) {
            if (image->bytes[at + 3] == 0)
                std::fill_n(image->bytes.begin() + static_cast<std::ptrdiff_t>(at), 3, 0);
        }
    }
    EXPECT_LE(MaxDifference(decoded, expected), GetParam().tolerance);
    ExpectCutsFail(tiff, kTiff);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, TiffDecode,
    // Palette: libtiff takes a 16-bit colour table entry's high byte, where
    // ImageMagick rounds. Alpha: at alpha 128 the premultiplied colour
    // keeps one step less.
    testing::Values(
        TiffCase{"Uncompressed", "-compress none", 3, 0},
        TiffCase{"LzwStrips", "-compress lzw -define tiff:rows-per-strip=4", 3, 0},
        TiffCase{"DeflateTiles", "-compress zip -define tiff:tile-geometry=16x16", 3, 0},
        TiffCase{"Palette", "-colors 20 -type Palette -compress lzw", 3, 1},
        TiffCase{"Grey", "-colorspace Gray -compress none", 3, 0},
        TiffCase{"GreyMinIsWhite",
                 "-colorspace Gray -compress none -define quantum:polarity=min-is-white", 3, 0},
        TiffCase{"OneLzwStrip", "-compress lzw -define tiff:rows-per-strip=41", 3, 0},
        TiffCase{"Bilevel", "-monochrome -compress fax", 3, 0},
        // Straight alpha at 8 bits is read as stored: exactly.
        TiffCase{"Alpha", "-alpha set -channel A -fx 'i<20?0:(i<40?0.5:1)' +channel -compress lzw",
                 4, 0},
        TiffCase{"GreyAlpha",
                 "-colorspace Gray -alpha set -channel A -fx 'i<20?0:(i<40?0.5:1)' +channel "
                 "-compress none",
                 4, 0},
        // 16 bits, where libtiff's RGBA interface drops the alpha of grey.
        // Alpha 0.5 is stored as 32767, which is 127.498 in 8 bits: we
        // give 127, ImageMagick 128.
        TiffCase{"GreyAlpha16",
                 "-colorspace Gray -alpha set -channel A -fx 'i<20?0:(i<40?0.5:1)' +channel "
                 "-depth 16 -compress lzw",
                 4, 1},
        TiffCase{"RgbAlpha16",
                 "-alpha set -channel A -fx 'i<20?0:(i<40?0.5:1)' +channel -depth 16 "
                 "-compress zip",
                 4, 1},
        // libtiff's RGBA interface drops a palette's alpha.
        TiffCase{"PaletteAlpha",
                 "-alpha set -channel A -fx 'i<20?0:(i<40?0.5:1)' +channel -type PaletteAlpha "
                 "-compress lzw",
                 4, 1},
        // Uncompressed tiles of sizes that are not a multiple of 1024 bytes.
        TiffCase{"UncompressedTiles16", "-compress none", 3, 0, "-c none -t -w 16 -l 16"},
        TiffCase{"UncompressedTiles48x32", "-compress none -define tiff:tile-geometry=48x32", 3, 0},
        TiffCase{"UncompressedTiles16Bit",
                 "-depth 16 -compress none -define tiff:tile-geometry=16x16", 3, 0},
        TiffCase{"UncompressedGreyTiles", "-colorspace Gray -compress none", 3, 0,
                 "-c none -t -w 32 -l 16"},
        // CMYK as libtiff turns 8-bit CMYK into RGB, its integer
        // truncation a step from ImageMagick's rounding; at 16 bits too,
        // which libtiff's RGBA interface does not take.
        TiffCase{"Cmyk", "-colorspace CMYK -compress lzw", 3, 1},
        TiffCase{"Cmyk16", "-colorspace CMYK -depth 16 -compress none", 3, 1},
        TiffCase{"UncompressedAlphaTiles",
                 "-alpha set -channel A -fx 'i<20?0:(i<40?0.5:1)' +channel -compress none", 4, 1,
                 "-c none -t -w 16 -l 32"}),
    [](const testing::TestParamInfo<TiffCase>& param) { return param.param.name; });

// The orientation tag goes to the sink, rows as stored.
TEST_F(CodecTest, TiffOrientationReachesTheSink)
{
    if (!HaveTool("convert") || !HaveTool("tiffset"))
        GTEST_SKIP() << "ImageMagick (imagemagick) or tiffset (libtiff-tools) is not installed";
    WritePpm(Path("source.pnm"), Pattern(30, 20, 3));
    for (int value = 1; value <= 8; ++value) {
        SCOPED_TRACE(value);
        const fs::path tiff = Path("turned.tif");
        Shell("convert " + Path("source.pnm").string() + " -compress none " + tiff.string());
        Shell("tiffset -s 274 " + std::to_string(value) + " " + tiff.string());
        const CollectingSink sink = DecodeFile(tiff, kTiff);
        EXPECT_EQ(sink.orientation, static_cast<Orientation>(value));
        ExpectSame(sink.image, ReadPnm(Path("source.pnm")));
    }
}

TEST_F(CodecTest, TiffFailures) { ExpectNotAPicture(kTiff); }
#endif

}  // namespace

namespace {

// --- Orientation, end to end ---------------------------------------------

// A JPEG of 3 x 2 flat blocks of distinct greys, tagged with each
// orientation, read for a page of its upright size with Stretch: each block
// must land where ImageMagick's matching operation (the ones its
// -auto-orient applies) puts it in a 3 x 2 picture of the block greys.
TEST_F(CodecTest, JpegOrientationIsHonouredOnThePage)
{
    if (!HaveTool("cjpeg") || !HaveTool("convert"))
        GTEST_SKIP() << "cjpeg (libjpeg-turbo-progs) or ImageMagick (imagemagick) is not installed";
    const std::uint8_t greys[6] = {0, 50, 100, 150, 200, 255};
    constexpr int kBlock = 16;
    Image stored{3 * kBlock, 2 * kBlock, 1, {}};
    for (int y = 0; y < stored.height; ++y)
        for (int x = 0; x < stored.width; ++x)
            stored.bytes.push_back(greys[(y / kBlock) * 3 + x / kBlock]);
    WritePpm(Path("stored.pgm"), stored);
    WritePpm(Path("blocks.pgm"), Image{3, 2, 1, Bytes(greys, greys + 6)});
    Shell("cjpeg -quality 100 -grayscale -outfile " + Path("plain.jpg").string() + " " +
          Path("stored.pgm").string());
    const Bytes plain = scratch::ReadRaw(Path("plain.jpg"));
    const char* operations[] = {"",           "-flop",      "-rotate 180", "-flip",
                                "-transpose", "-rotate 90", "-transverse", "-rotate 270"};
    for (unsigned value = 1; value <= 8; ++value) {
        SCOPED_TRACE(value);
        Shell("convert " + Path("blocks.pgm").string() + " " + operations[value - 1] + " " +
              Path("upright.pgm").string());
        const Image upright = ReadPnm(Path("upright.pgm"));
        const Bytes exif = ExifSegment(value, value % 2 == 1);
        const auto length = exif.size() + 2;
        Bytes tagged(plain.begin(), plain.begin() + 2);
        tagged.insert(tagged.end(), {0xFF, 0xE1, static_cast<std::uint8_t>(length >> 8),
                                     static_cast<std::uint8_t>(length)});
        tagged.insert(tagged.end(), exif.begin(), exif.end());
        tagged.insert(tagged.end(), plain.begin() + 2, plain.end());
        const fs::path path = Path("tagged.jpg");
        scratch::WriteRaw(path, tagged);

        const int pageWidth = upright.width * kBlock;
        const int pageHeight = upright.height * kBlock;
        const Framing framing{Fit::Stretch};
        const ScaledPicture page =
            ScaleReduced(DecodeReduced(path.string(), pageWidth, pageHeight, framing), pageWidth,
                         pageHeight, framing);
        ASSERT_EQ(page.width, pageWidth);
        ASSERT_EQ(page.height, pageHeight);
        // Each block's centre pixel: clear of the blocks' edges, where the
        // DCT rings.
        for (int by = 0; by < upright.height; ++by) {
            for (int bx = 0; bx < upright.width; ++bx) {
                const int x = bx * kBlock + kBlock / 2;
                const int y = by * kBlock + kBlock / 2;
                const int got = page.grey[static_cast<std::size_t>(y * pageWidth + x)];
                const int want = upright.bytes[static_cast<std::size_t>(by * upright.width + bx)];
                EXPECT_NEAR(got, want, 3) << "block " << bx << "," << by;
            }
        }
    }
}

}  // namespace

namespace {

// --- Committed fixtures ---------------------------------------------------

struct FixtureCase {
    const char* name;
    const char* file;
    DecodeFunction decode;
    int reduction;
    const char* reference;  // the tool's decode (tests/data/codecs/README.md)
    int tolerance = 0;      // from it, where the decoder differs by design
};

class CommittedFixture : public CodecTest, public testing::WithParamInterface<FixtureCase> {};

// The same comparisons without the tools, so that they also run where the
// libraries are cross-built (the Windows build under wine).
TEST_P(CommittedFixture, MatchesTheToolsDecode)
{
    const fs::path data = fs::path(TAMVERO_CODEC_DATA);
    const FixtureCase& c = GetParam();
    const CollectingSink sink = DecodeFile(data / c.file, c.decode, c.reduction);
    EXPECT_EQ(sink.reduction, c.reduction);
    const Image reference = ReadPnm(data / c.reference);
    ASSERT_EQ(sink.image.width, reference.width);
    ASSERT_EQ(sink.image.height, reference.height);
    ASSERT_EQ(sink.image.channels, reference.channels);
    EXPECT_LE(MaxDifference(sink.image, reference), c.tolerance);
    fs::copy_file(data / c.file, Path(c.file));
    ExpectCutsFail(Path(c.file), c.decode, c.reduction);
}

INSTANTIATE_TEST_SUITE_P(
    Files, CommittedFixture,
    testing::Values(
        FixtureCase{"ProgressiveJpeg", "progressive.jpg", DecodeJpeg, 1, "progressive.ppm"},
        FixtureCase{"ProgressiveJpegEighth", "progressive.jpg", DecodeJpeg, 8,
                    "progressive-eighth.ppm"},
        // Its successive approximation never refined: libjpeg smooths the
        // blocks and reads one row of blocks past what it asked the store for.
        FixtureCase{"UnrefinedJpeg", "unrefined.jpg", DecodeJpeg, 1, "unrefined.pgm"},
        FixtureCase{"UnrefinedJpegHalf", "unrefined.jpg", DecodeJpeg, 2, "unrefined-half.pgm"},
        FixtureCase{"UnrefinedJpegQuarter", "unrefined.jpg", DecodeJpeg, 4,
                    "unrefined-quarter.pgm"},
        FixtureCase{"InterlacedGifOnALargerScreen", "screen.gif", DecodeGif, 1, "screen.ppm"}),
    [](const testing::TestParamInfo<FixtureCase>& param) { return param.param.name; });

// What a file of a format read, but of a kind that is not, says: the
// committed files of tests/data/codecs/README.md.
struct WordsCase {
    const char* file;
    DecodeFunction decode;
    const char* words;  // after "Cannot read picture NAME: "
};

class TrueWords : public CodecTest, public testing::WithParamInterface<WordsCase> {};

TEST_P(TrueWords, SayWhatIsNotRead)
{
    const fs::path file = fs::path(TAMVERO_CODEC_DATA) / GetParam().file;
    EXPECT_EQ(FailureOf(file, GetParam().decode),
              "Cannot read picture " + file.string() + ": " + GetParam().words);
}

std::vector<WordsCase> WordsCases()
{
    std::vector<WordsCase> cases = {
        // Complete, but its LZW codes would start at 13 bits: giflib says
        // "read failed" of it, giftopnm and ImageMagick call it invalid.
        {"lzw12.gif", DecodeGif, "the file is damaged"},
    };
#ifdef TAMVERO_HAVE_WEBP
    cases.push_back({"animated.webp", DecodeWebp, "animated WebP is not supported"});
#endif
#ifdef TAMVERO_HAVE_TIFF
    cases.push_back({"floating-point.tif", DecodeTiff, "floating-point TIFF is not supported"});
#endif
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Files, TrueWords, testing::ValuesIn(WordsCases()),
                         [](const testing::TestParamInfo<WordsCase>& param) {
                             std::string name;
                             for (const char c : std::string(param.param.file))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

}  // namespace
