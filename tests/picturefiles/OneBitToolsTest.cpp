// The one-bit formats against the tools that read and write them: Gammu
// (copybitmap), netpbm (pbmtonokia, pbmtowbmp, wbmptopbm, pamtopnm, pnmtopng,
// pngtopnm, ppmtobmp, bmptopnm) and ImageMagick (convert). For each format and
// page size, pictures that use every bit position go both ways: Tamvero's
// file read by the tool, the tool's file read by Tamvero; and the bytes are
// compared where the tool writes the same fields. The pixels a tool sees are
// taken from netpbm's plain output, parsed here.

#include "OneBitFormats.h"

#include "../ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace {

using scratch::Bytes;
using tamvero::OneBitFormat;

struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> black;
    bool operator==(const Pixels&) const = default;
};

// Checkerboard, a diagonal, and the four corners alone.
std::vector<std::pair<std::string, Pixels>> Patterns(int width, int height)
{
    std::vector<std::pair<std::string, Pixels>> patterns;
    for (const char* name : {"checkerboard", "diagonal", "corners"}) {
        Pixels p{width, height, std::vector<std::uint8_t>(std::size_t(width * height), 0)};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                bool black = false;
                if (std::string(name) == "checkerboard")
                    black = (x + y) % 2 == 0;
                else if (std::string(name) == "diagonal")
                    black = x % height == y;
                else
                    black = (x == 0 || x == width - 1) && (y == 0 || y == height - 1);
                p.black[std::size_t(y * width + x)] = black ? 1 : 0;
            }
        patterns.emplace_back(name, p);
    }
    return patterns;
}

std::string PlainPbm(const Pixels& p)
{
    std::string text = "P1\n" + std::to_string(p.width) + " " + std::to_string(p.height) + "\n";
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x)
            text += p.black[std::size_t(y * p.width + x)] != 0 ? "1 " : "0 ";
        text += "\n";
    }
    return text;
}

// A plain PBM, PGM or PPM as netpbm writes it: black is 1 in a PBM, all
// samples 0 in the others.
Pixels ParsePlainPnm(const std::string& text)
{
    std::istringstream in(text);
    std::string magic;
    Pixels p;
    in >> magic >> p.width >> p.height;
    int maxValue = 1;
    if (magic != "P1")
        in >> maxValue;
    const int samples = magic == "P3" ? 3 : 1;
    for (int i = 0; i < p.width * p.height && in; ++i) {
        bool zero = true;
        for (int s = 0; s < samples; ++s) {
            if (magic == "P1") {
                char c = 0;
                in >> c;
                zero = c == '1';  // black
            } else {
                int v = 0;
                in >> v;
                zero = zero && v == 0;
            }
        }
        p.black.push_back(zero ? 1 : 0);
    }
    return p;
}

class OneBitToolsTest : public scratch::ScratchFolderTest,
                        public ::testing::WithParamInterface<std::pair<int, int>> {
protected:
    std::string Path(const std::string& name) const { return (folder_ / name).string(); }

    // Runs a shell command in the scratch folder; the tools' chatter on
    // standard error (Gammu's missing configuration) is dropped.
    void Run(const std::string& command) const
    {
        const std::string line = "cd '" + folder_.string() + "' && (" + command + ") 2>/dev/null";
        ASSERT_EQ(std::system(line.c_str()), 0) << command;
    }

    // What netpbm sees in `file` after `toPnm` (a command reading it).
    Pixels ToolPixels(const std::string& toPnm) const
    {
        Run(toPnm + " | pamtopnm -plain > seen.pnm");
        const Bytes bytes = scratch::ReadRaw(folder_ / "seen.pnm");
        return ParsePlainPnm(std::string(bytes.begin(), bytes.end()));
    }

    Pixels Decoded(OneBitFormat format, const std::string& file) const
    {
        const tamvero::OneBitPicture picture =
            tamvero::DecodeOneBit(format, scratch::ReadRaw(folder_ / file), file);
        return {picture.width, picture.height, picture.black};
    }

    void WritePattern(const Pixels& p) const
    {
        const std::string text = PlainPbm(p);
        scratch::WriteRaw(folder_ / "pattern.pbm", Bytes(text.begin(), text.end()));
    }

    Bytes Ours(OneBitFormat format, const Pixels& p, const tamvero::OneBitFields& fields = {},
               const std::string& file = "") const
    {
        Bytes bytes = tamvero::EncodeOneBit(format, p.width, p.height, p.black, fields);
        if (!file.empty())
            scratch::WriteRaw(folder_ / file, bytes);
        return bytes;
    }

    Bytes Read(const std::string& file) const { return scratch::ReadRaw(folder_ / file); }
};

// Gammu reads and writes NOL, NGG and NLM only at their own sizes (larger
// pictures are cut); netpbm's pbmtonokia writes NOL and NGG of any size.
class NolTest : public OneBitToolsTest {};
TEST_P(NolTest, RoundTripsThroughGammuAndNetpbm)
{
    const auto [width, height] = GetParam();
    const bool gammu = width == 72 && height == 14;
    for (const auto& [name, pattern] : Patterns(width, height)) {
        SCOPED_TRACE(name);
        WritePattern(pattern);
        Run("pbmtonokia -fmt NOL pattern.pbm > netpbm.nol");
        EXPECT_EQ(Decoded(OneBitFormat::Nol, "netpbm.nol"), pattern);
        if (!gammu)
            continue;
        const Bytes ours = Ours(OneBitFormat::Nol, pattern, {}, "ours.nol");
        EXPECT_EQ(ToolPixels("gammu copybitmap ours.nol seen.bmp && bmptopnm seen.bmp"), pattern);
        // Gammu writes the same header (the operator 000 00 after a copy).
        Run("gammu copybitmap netpbm.nol gammu.nol");
        EXPECT_EQ(Read("gammu.nol"), ours);
    }
}

class NggTest : public OneBitToolsTest {};
TEST_P(NggTest, RoundTripsThroughGammuAndNetpbm)
{
    const auto [width, height] = GetParam();
    const bool gammu = width == 72 && height == 14;
    for (const auto& [name, pattern] : Patterns(width, height)) {
        SCOPED_TRACE(name);
        WritePattern(pattern);
        Run("pbmtonokia -fmt NGG pattern.pbm > netpbm.ngg");
        EXPECT_EQ(Decoded(OneBitFormat::Ngg, "netpbm.ngg"), pattern);
        if (!gammu)
            continue;
        const Bytes ours = Ours(OneBitFormat::Ngg, pattern, {}, "ours.ngg");
        EXPECT_EQ(ToolPixels("gammu copybitmap ours.ngg seen.bmp && bmptopnm seen.bmp"), pattern);
        Run("gammu copybitmap netpbm.ngg gammu.ngg");
        EXPECT_EQ(Read("gammu.ngg"), ours);
    }
}

// Gammu: an operator logo (72 x 14) and a picture (72 x 28).
class NlmTest : public OneBitToolsTest {};
TEST_P(NlmTest, RoundTripsThroughGammu)
{
    const auto [width, height] = GetParam();
    const bool logo = height == 14;
    tamvero::OneBitFields fields;
    fields.nlmType = logo ? tamvero::NlmType::OperatorLogo : tamvero::NlmType::Picture;
    for (const auto& [name, pattern] : Patterns(width, height)) {
        SCOPED_TRACE(name);
        WritePattern(pattern);
        const Bytes ours = Ours(OneBitFormat::Nlm, pattern, fields, "ours.nlm");
        EXPECT_EQ(ToolPixels("gammu copybitmap ours.nlm seen.bmp && bmptopnm seen.bmp"), pattern);
        Run(std::string("ppmtobmp -bpp 1 pattern.pbm > pattern.bmp && gammu copybitmap "
                        "pattern.bmp gammu.nlm ") +
            (logo ? "OPERATOR" : "PICTURE"));
        EXPECT_EQ(Read("gammu.nlm"), ours);
        EXPECT_EQ(Decoded(OneBitFormat::Nlm, "gammu.nlm"), pattern);
    }
}

// NSL is always 84 x 48.
class NslTest : public OneBitToolsTest {};
TEST_P(NslTest, RoundTripsThroughGammu)
{
    const auto [width, height] = GetParam();
    for (const auto& [name, pattern] : Patterns(width, height)) {
        SCOPED_TRACE(name);
        WritePattern(pattern);
        const Bytes ours = Ours(OneBitFormat::Nsl, pattern, {}, "ours.nsl");
        EXPECT_EQ(ToolPixels("gammu copybitmap ours.nsl seen.bmp && bmptopnm seen.bmp"), pattern);
        Run("ppmtobmp -bpp 1 pattern.pbm > pattern.bmp && gammu copybitmap pattern.bmp "
            "gammu.nsl STARTUP");
        EXPECT_EQ(Read("gammu.nsl"), ours);
        EXPECT_EQ(Decoded(OneBitFormat::Nsl, "gammu.nsl"), pattern);
    }
}

// netpbm writes NPM and reads none: its bytes are ours.
class NpmTest : public OneBitToolsTest {};
TEST_P(NpmTest, EqualsNetpbmsBytes)
{
    const auto [width, height] = GetParam();
    for (const auto& [name, pattern] : Patterns(width, height)) {
        SCOPED_TRACE(name);
        WritePattern(pattern);
        Run("pbmtonokia -fmt NPM pattern.pbm > netpbm.npm");
        EXPECT_EQ(Read("netpbm.npm"), Ours(OneBitFormat::Npm, pattern));
        EXPECT_EQ(Decoded(OneBitFormat::Npm, "netpbm.npm"), pattern);
        Run("pbmtonokia -fmt NPM -txt 'Happy New Year' pattern.pbm > text.npm");
        tamvero::OneBitFields fields;
        fields.text = "Happy New Year";
        EXPECT_EQ(Read("text.npm"), Ours(OneBitFormat::Npm, pattern, fields));
        const tamvero::OneBitPicture read =
            tamvero::DecodeOneBit(OneBitFormat::Npm, Read("text.npm"), "text.npm");
        EXPECT_EQ(read.text, "Happy New Year");
        EXPECT_EQ(read.black, pattern.black);
    }
}

class OtbTest : public OneBitToolsTest {};
TEST_P(OtbTest, RoundTripsThroughImageMagick)
{
    const auto [width, height] = GetParam();
    for (const auto& [name, pattern] : Patterns(width, height)) {
        SCOPED_TRACE(name);
        WritePattern(pattern);
        const Bytes ours = Ours(OneBitFormat::Otb, pattern, {}, "ours.otb");
        EXPECT_EQ(ToolPixels("convert otb:ours.otb pbm:-"), pattern);
        Run("convert pattern.pbm otb:magick.otb");
        EXPECT_EQ(Read("magick.otb"), ours);
        EXPECT_EQ(Decoded(OneBitFormat::Otb, "magick.otb"), pattern);
    }
}

class WbmpTest : public OneBitToolsTest {};
TEST_P(WbmpTest, RoundTripsThroughNetpbmAndImageMagick)
{
    const auto [width, height] = GetParam();
    for (const auto& [name, pattern] : Patterns(width, height)) {
        SCOPED_TRACE(name);
        WritePattern(pattern);
        const Bytes ours = Ours(OneBitFormat::Wbmp, pattern, {}, "ours.wbmp");
        EXPECT_EQ(ToolPixels("wbmptopbm ours.wbmp"), pattern);
        EXPECT_EQ(ToolPixels("convert wbmp:ours.wbmp pbm:-"), pattern);
        Run("pbmtowbmp pattern.pbm > netpbm.wbmp && convert pattern.pbm wbmp:magick.wbmp");
        EXPECT_EQ(Read("netpbm.wbmp"), ours);
        EXPECT_EQ(Read("magick.wbmp"), ours);
        EXPECT_EQ(Decoded(OneBitFormat::Wbmp, "netpbm.wbmp"), pattern);
    }
}

class PbmTest : public OneBitToolsTest {};
TEST_P(PbmTest, RoundTripsThroughNetpbm)
{
    const auto [width, height] = GetParam();
    for (const auto& [name, pattern] : Patterns(width, height)) {
        SCOPED_TRACE(name);
        WritePattern(pattern);
        Ours(OneBitFormat::Pbm, pattern, {}, "raw.pbm");
        Ours(OneBitFormat::PlainPbm, pattern, {}, "plain.pbm");
        EXPECT_EQ(ToolPixels("cat raw.pbm"), pattern);
        EXPECT_EQ(ToolPixels("cat plain.pbm"), pattern);
        Run("pamtopnm pattern.pbm > netpbm-raw.pbm && pamtopnm -plain pattern.pbm > "
            "netpbm-plain.pbm");
        EXPECT_EQ(Read("netpbm-raw.pbm"), Read("raw.pbm"));
        EXPECT_EQ(Read("netpbm-plain.pbm"), Read("plain.pbm"));
        EXPECT_EQ(Decoded(OneBitFormat::Pbm, "netpbm-raw.pbm"), pattern);
        EXPECT_EQ(Decoded(OneBitFormat::Pbm, "netpbm-plain.pbm"), pattern);
        // The pattern as written here: a space after every pixel.
        EXPECT_EQ(Decoded(OneBitFormat::Pbm, "pattern.pbm"), pattern);
    }
}

// PNG: read by netpbm and ImageMagick; their PNGs of 1 bit, 8-bit grey,
// palette, RGB and interlaced read back exactly.
class PngTest : public OneBitToolsTest {};
TEST_P(PngTest, RoundTripsThroughNetpbmAndImageMagick)
{
    const auto [width, height] = GetParam();
    for (const auto& [name, pattern] : Patterns(width, height)) {
        SCOPED_TRACE(name);
        WritePattern(pattern);
        Ours(OneBitFormat::Png, pattern, {}, "ours.png");
        EXPECT_EQ(ToolPixels("pngtopnm ours.png"), pattern);
        EXPECT_EQ(ToolPixels("convert png:ours.png pbm:-"), pattern);
        Run("pnmtopng pattern.pbm > netpbm.png && pnmtopng -interlace pattern.pbm > adam7.png && "
            "convert pattern.pbm png:magick.png && "
            "convert pattern.pbm -type Grayscale -depth 8 png:grey8.png && "
            "convert pattern.pbm -type Palette PNG8:palette.png && "
            "convert pattern.pbm -type TrueColor -depth 16 PNG48:rgb16.png && "
            "convert pattern.pbm -type TrueColorAlpha PNG32:rgba.png");
        for (const char* file : {"netpbm.png", "adam7.png", "magick.png", "grey8.png",
                                 "palette.png", "rgb16.png", "rgba.png"}) {
            SCOPED_TRACE(file);
            EXPECT_EQ(Decoded(OneBitFormat::Png, file), pattern);
        }
    }
}

// Only opaque pure black is black; a PNG with anything but black and white
// says so, for the editor to offer the Convert picture panel instead.
TEST_F(OneBitToolsTest, PngGreysAndTransparencyAreWhite)
{
    Run("convert -size 1x1 xc:black xc:gray50 xc:white 'xc:rgba(0,0,0,0.5)' xc:'#000001' "
        "+append png:mixed.png && convert -size 1x1 xc:black xc:white +append "
        "-type TrueColorAlpha PNG32:bw.png");
    const tamvero::OneBitPicture mixed =
        tamvero::DecodeOneBit(OneBitFormat::Png, Read("mixed.png"), "mixed.png");
    EXPECT_EQ(mixed.black, (std::vector<std::uint8_t>{1, 0, 0, 0, 0}));
    EXPECT_FALSE(mixed.blackAndWhite);
    const tamvero::OneBitPicture bw =
        tamvero::DecodeOneBit(OneBitFormat::Png, Read("bw.png"), "bw.png");
    EXPECT_EQ(bw.black, (std::vector<std::uint8_t>{1, 0}));
    EXPECT_TRUE(bw.blackAndWhite);
}

// The four page sizes: picture message, operator logo, screen, menu.
const auto kPageSizes =
    ::testing::Values(std::pair{72, 28}, std::pair{72, 14}, std::pair{112, 64}, std::pair{90, 40});
const auto kName = [](const ::testing::TestParamInfo<std::pair<int, int>>& info) {
    return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
};

INSTANTIATE_TEST_SUITE_P(PageSizes, NolTest, kPageSizes, kName);
INSTANTIATE_TEST_SUITE_P(PageSizes, NggTest, kPageSizes, kName);
INSTANTIATE_TEST_SUITE_P(GammuSizes, NlmTest,
                         ::testing::Values(std::pair{72, 14}, std::pair{72, 28}), kName);
INSTANTIATE_TEST_SUITE_P(Startup, NslTest, ::testing::Values(std::pair{84, 48}), kName);
INSTANTIATE_TEST_SUITE_P(PageSizes, NpmTest, kPageSizes, kName);
INSTANTIATE_TEST_SUITE_P(PageSizes, OtbTest, kPageSizes, kName);
INSTANTIATE_TEST_SUITE_P(PageSizes, WbmpTest, kPageSizes, kName);
INSTANTIATE_TEST_SUITE_P(PageSizes, PbmTest, kPageSizes, kName);
INSTANTIATE_TEST_SUITE_P(PageSizes, PngTest, kPageSizes, kName);

}  // namespace
