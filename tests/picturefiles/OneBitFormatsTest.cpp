// The one-bit formats' readers on hostile and hand-made files. The good
// fixtures are 10 x 3 pictures written by the tools themselves (bytes copied
// from pbmtonokia, Gammu, ImageMagick and pbmtowbmp output): black at (0, 0),
// (9, 0), (1, 1), (0, 2), (2, 2) and (9, 2).

#include "OneBitFormats.h"

#include "../ScratchFolder.h"
#include "../imageio/PngWriter.h"

#include <gtest/gtest.h>

namespace {

using scratch::Bytes;
using tamvero::OneBitFormat;

const std::vector<std::uint8_t> kTenByThree = {
    1, 0, 0, 0, 0, 0, 0, 0, 0, 1,  //
    0, 1, 0, 0, 0, 0, 0, 0, 0, 0,  //
    1, 0, 1, 0, 0, 0, 0, 0, 0, 1,  //
};

Bytes Ascii(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes Concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::string kAsciiPixels = "100000000101000000001010000001";

struct ToolFile {
    const char* name;
    OneBitFormat format;
    Bytes bytes;
};

// Files the tools wrote.
std::vector<ToolFile> ToolFiles()
{
    return {
        {"gammu NOL", OneBitFormat::Nol,
         Concat({'N', 'O', 'L', 0, 1, 0, 0, 0, 0, 0, 10, 0, 3, 0, 1, 0, 1, 0, 0, 0},
                Ascii(kAsciiPixels))},
        {"pbmtonokia NOL", OneBitFormat::Nol,
         Concat({'N', 'O', 'L', 0, 1, 0, 4, 1, 1, 0, 10, 0, 3, 0, 1, 0, 1, 0, 0x53, 0},
                Ascii(kAsciiPixels))},
        {"gammu NGG", OneBitFormat::Ngg,
         Concat({'N', 'G', 'G', 0, 1, 0, 10, 0, 3, 0, 1, 0, 1, 0, 0, 0}, Ascii(kAsciiPixels))},
        {"gammu NLM",
         OneBitFormat::Nlm,
         {'N', 'L', 'M', ' ', 1, 1, 0, 10, 3, 1, 0x80, 0x40, 0x40, 0x00, 0xA0, 0x40}},
        {"pbmtonokia NPM",
         OneBitFormat::Npm,
         {'N', 'P', 'M', 0, 0, 0, 10, 3, 1, 1, 0, 0x80, 0x40, 0x40, 0x00, 0xA0, 0x40}},
        {"pbmtonokia NPM with text",
         OneBitFormat::Npm,
         {'N', 'P', 'M', 0, 5, 0,    'h',  'e',  'l',  'l',  'o',
          10,  3,   1,   1, 0, 0x80, 0x40, 0x40, 0x00, 0xA0, 0x40}},
        {"ImageMagick OTB", OneBitFormat::Otb, {0, 10, 3, 1, 0x80, 0x40, 0x40, 0x00, 0xA0, 0x40}},
        {"pbmtowbmp WBMP", OneBitFormat::Wbmp, {0, 0, 10, 3, 0x7F, 0x80, 0xBF, 0xC0, 0x5F, 0x80}},
        {"netpbm P4", OneBitFormat::Pbm,
         Concat(Ascii("P4\n10 3\n"), {0x80, 0x40, 0x40, 0x00, 0xA0, 0x40})},
        {"netpbm P1", OneBitFormat::Pbm, Ascii("P1\n10 3\n1000000001\n0100000000\n1010000001\n")},
        {"P1 with comments, pixels apart", OneBitFormat::PlainPbm,
         Ascii("P1 # made by hand\n#size\n10\n# height next\n 3\n1 0 0 0 0 0 0 0 0 1 0 1 0 0 0\n"
               "0 0 0 0 0 1 0 1 0 0 0 0 0 0 1")},
    };
}

TEST(OneBitFormatsTest, ReadsTheToolsFiles)
{
    for (const ToolFile& file : ToolFiles()) {
        SCOPED_TRACE(file.name);
        const tamvero::OneBitPicture p = tamvero::DecodeOneBit(file.format, file.bytes, "x");
        EXPECT_EQ(p.width, 10);
        EXPECT_EQ(p.height, 3);
        EXPECT_EQ(p.black, kTenByThree);
        EXPECT_EQ(p.frames, 1);
    }
    const auto network =
        tamvero::DecodeOneBit(OneBitFormat::Nol, ToolFiles()[1].bytes, "x").network;
    EXPECT_EQ(network, (tamvero::NetworkCode{260, 1}));
    EXPECT_EQ(tamvero::DecodeOneBit(OneBitFormat::Npm, ToolFiles()[5].bytes, "x").text, "hello");
    EXPECT_EQ(tamvero::DecodeOneBit(OneBitFormat::Nlm, ToolFiles()[3].bytes, "x").nlmType,
              tamvero::NlmType::CallerGroup);
}

// Writing gives the bytes Gammu (NOL, NGG, NLM), ImageMagick (OTB) and netpbm
// (NPM, WBMP, P4) write for the same picture.
TEST(OneBitFormatsTest, WritesTheToolsBytes)
{
    for (const ToolFile& file : ToolFiles()) {
        const std::string name = file.name;
        if (name == "pbmtonokia NOL" || name.find("P1") != std::string::npos)
            continue;  // a field Gammu writes otherwise; the plain PBMs below
        SCOPED_TRACE(name);
        tamvero::OneBitFields fields;
        fields.nlmType = tamvero::NlmType::CallerGroup;
        if (name == "pbmtonokia NPM with text")
            fields.text = "hello";
        EXPECT_EQ(tamvero::EncodeOneBit(file.format, 10, 3, kTenByThree, fields), file.bytes);
    }
    EXPECT_EQ(tamvero::EncodeOneBit(OneBitFormat::PlainPbm, 10, 3, kTenByThree),
              Ascii("P1\n10 3\n1000000001\n0100000000\n1010000001\n"));
    // The MCC and MNC, low byte first: 244 = 0xF4.
    tamvero::OneBitFields fields;
    fields.network = {244, 5};
    const Bytes nol = tamvero::EncodeOneBit(OneBitFormat::Nol, 10, 3, kTenByThree, fields);
    EXPECT_EQ(Bytes(nol.begin() + 6, nol.begin() + 10), (Bytes{0xF4, 0, 5, 0}));
    // Plain PBM rows of more than 70 pixels go on in a new line, as netpbm's.
    const Bytes wide =
        tamvero::EncodeOneBit(OneBitFormat::PlainPbm, 72, 1, std::vector<std::uint8_t>(72, 1));
    EXPECT_EQ(wide, Ascii("P1\n72 1\n" + std::string(70, '1') + "\n11\n"));
}

TEST(OneBitFormatsTest, NslIsAlways84By48AndKeepsTheTopLeftCorner)
{
    // 112 x 64 with (83, 47) and (84, 0) black: the first stays, the second
    // lies beyond the startup logo.
    std::vector<std::uint8_t> black(112 * 64, 0);
    black[47 * 112 + 83] = 1;
    black[84] = 1;
    const Bytes nsl = tamvero::EncodeOneBit(OneBitFormat::Nsl, 112, 64, black);
    ASSERT_EQ(nsl.size(), 516u);
    // Band 5, column 83, bit 7 (row 47 is the band's last).
    EXPECT_EQ(nsl[12 + 5 * 84 + 83], 0x80);
    const tamvero::OneBitPicture p = tamvero::DecodeOneBit(OneBitFormat::Nsl, nsl, "x");
    EXPECT_EQ(p.width, 84);
    EXPECT_EQ(p.height, 48);
    EXPECT_EQ(std::count(p.black.begin(), p.black.end(), 1), 1);
    EXPECT_EQ(p.black[47 * 84 + 83], 1);
}

TEST(OneBitFormatsTest, CountsFramesAndOpensTheFirst)
{
    // An NLM of three 8 x 1 frames: 0x80, 0x40, 0x20.
    const Bytes nlm = {'N', 'L', 'M', ' ', 1, 3, 2, 8, 1, 1, 0x80, 0x40, 0x20};
    const tamvero::OneBitPicture p = tamvero::DecodeOneBit(OneBitFormat::Nlm, nlm, "x");
    EXPECT_EQ(p.frames, 3);
    EXPECT_EQ(p.black, (std::vector<std::uint8_t>{1, 0, 0, 0, 0, 0, 0, 0}));

    // Two NSLD blocks behind a block of another name.
    Bytes nsl = {'F', 'O', 'R', 'M', 0x01, 0xFE, 'N', 'S', 'L', 'X', 0, 2, 9, 9};
    for (int frame = 0; frame < 2; ++frame) {
        nsl.insert(nsl.end(), {'N', 'S', 'L', 'D', 0x01, 0xF8});
        nsl.resize(nsl.size() + 504, frame == 0 ? 0x01 : 0x00);
    }
    const tamvero::OneBitPicture s = tamvero::DecodeOneBit(OneBitFormat::Nsl, nsl, "x");
    EXPECT_EQ(s.frames, 2);
    EXPECT_EQ(s.black[0], 1);   // row 0: each band's lowest bit
    EXPECT_EQ(s.black[84], 0);  // row 1
}

struct Hostile {
    const char* name;
    OneBitFormat format;
    Bytes bytes;
    const char* message;  // after "Cannot read x: "
};

std::vector<Hostile> HostileFiles()
{
    const Bytes nolHeader = {'N', 'O', 'L', 0, 1, 0, 0, 0, 0, 0, 72, 0, 14, 0, 1, 0, 1, 0, 0, 0};
    return {
        {"NOL of fewer pixels", OneBitFormat::Nol, Concat(nolHeader, Ascii(std::string(900, '0'))),
         "the NOL header says 72 x 14 but the file holds 900 pixels"},
        {"NOL of 65535 x 65535",
         OneBitFormat::Nol,
         {'N', 'O', 'L', 0, 1, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 1, 0, 0, 0, '1'},
         "the NOL header says 65535 x 65535 but the file holds 1 pixels"},
        {"NOL of width 0",
         OneBitFormat::Nol,
         {'N', 'O', 'L', 0, 1, 0, 0, 0, 0, 0, 0, 0, 14, 0, 1, 0, 1, 0, 0, 0},
         "the NOL header says 0 x 14, an empty picture"},
        {"NOL pixel not a digit", OneBitFormat::Nol,
         Concat(nolHeader, Ascii(std::string(500, '0') + "2" + std::string(507, '0'))),
         "the NOL pixels hold \"2\" where 0 or 1 belongs"},
        {"NGG as NOL", OneBitFormat::Nol, Ascii("NGG\x00\x01"),
         "it is not a NOL file (it does not begin with \"NOL\")"},
        {"NGG of fewer pixels",
         OneBitFormat::Ngg,
         {'N', 'G', 'G', 0, 1, 0, 2, 0, 2, 0, 1, 0, 1, 0, 0, 0, '1', '0', '1'},
         "the NGG header says 2 x 2 but the file holds 3 pixels"},
        {"NLM frames beyond the file",
         OneBitFormat::Nlm,
         {'N', 'L', 'M', ' ', 1, 0, 4, 8, 1, 1, 0xFF, 0xFF},
         "the NLM header says 5 frames but the file holds 2"},
        {"NLM rows cut",
         OneBitFormat::Nlm,
         {'N', 'L', 'M', ' ', 1, 0, 0, 72, 14, 1, 0xFF},
         "the NLM header says 72 x 14, which needs 126 bytes of pixels, but the file holds 1"},
        {"NLM of type 9",
         OneBitFormat::Nlm,
         {'N', 'L', 'M', ' ', 1, 9, 0, 8, 1, 1, 0xFF},
         "this NLM file has type 9, not one of 0 to 3"},
        {"NLM of height 0",
         OneBitFormat::Nlm,
         {'N', 'L', 'M', ' ', 1, 0, 0, 8, 0, 1},
         "the NLM header says 8 x 0, an empty picture"},
        {"NSL block cut",
         OneBitFormat::Nsl,
         {'F', 'O', 'R', 'M', 0x01, 0xFE, 'N', 'S', 'L', 'D', 0x01, 0xF8, 0, 0},
         "the NSL header says 84 x 48, which needs 504 bytes of pixels, but the file holds 2"},
        {"NSL without a picture",
         OneBitFormat::Nsl,
         {'F', 'O', 'R', 'M', 0x01, 0xFE},
         "the NSL file holds no NSLD block"},
        {"NSL of another size",
         OneBitFormat::Nsl,
         {'F', 'O', 'R', 'M', 0x01, 0xFE, 'N', 'S', 'L', 'D', 0x03, 0x60},
         "this NSL file has an NSLD block of 864 bytes, not the 504 of 84 x 48"},
        {"NPM text beyond the file",
         OneBitFormat::Npm,
         {'N', 'P', 'M', 0, 200, 0, 'a'},
         "the file ends inside the NPM header"},
        {"OTB of depth 2",
         OneBitFormat::Otb,
         {0, 8, 1, 2, 0},
         "this OTB file has 2 bits a pixel; only 1 is read"},
        {"OTB of 65535 x 65535",
         OneBitFormat::Otb,
         {0x10, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0},
         "the OTB header says 65535 x 65535, which needs 536862720 bytes of pixels, but the file "
         "holds 1"},
        {"WBMP of type 2",
         OneBitFormat::Wbmp,
         {2, 0, 8, 1, 0},
         "this WBMP file is of type 2; only type 0 is read"},
        {"WBMP size endless",
         OneBitFormat::Wbmp,
         {0, 0, 0x83, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
         "the WBMP header says 1073741823 x 1073741823, larger than 65535 x 65535"},
        {"WBMP of width 0",
         OneBitFormat::Wbmp,
         {0, 0, 0, 1, 0},
         "the WBMP header says 0 x 1, an empty picture"},
        {"PBM text for digits", OneBitFormat::Pbm, Ascii("P4\n72 fourteen\n"),
         "the PBM header has \"fourteen\" where a number belongs"},
        {"PBM magic P6", OneBitFormat::Pbm, Ascii("P6\n1 1\n255\n\0\0\0"),
         "it is not a PBM file (it does not begin with \"P1\" or \"P4\")"},
        {"P1 pixels short", OneBitFormat::Pbm, Ascii("P1\n4 2\n1 0 1 0 1 1\n"),
         "the PBM header says 4 x 2 but the file holds 6 pixels"},
        {"P1 of 65535 x 65535", OneBitFormat::Pbm, Ascii("P1 65535 65535 1 0"),
         "the PBM header says 65535 x 65535 but the file holds 2 pixels"},
        {"P1 pixel 2", OneBitFormat::Pbm, Ascii("P1 2 1 1 2"),
         "the PBM pixels hold \"2\" where 0 or 1 belongs"},
        {"P4 rows cut", OneBitFormat::Pbm, Ascii("P4 16 2\n\x01\x02\x03"),
         "the PBM header says 16 x 2, which needs 4 bytes of pixels, but the file holds 3"},
        {"PNG of 65535 x 1",
         OneBitFormat::Png,
         {0x89, 'P',  'N',  'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I',  'H',  'D',  'R', 0,
          0,    0xFF, 0xFF, 0,   0,    0,    1,    1,    0, 0, 0, 0,  0x23, 0xD0, 0xD6, 0xA4},
         "the PNG header says 65535 x 1, larger than 4096 x 4096"},
        {"PNG with a bad CRC",
         OneBitFormat::Png,
         {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0,
          0,    0,   1,   0,   0,    0,    1,    1,    0, 0, 0, 0,  0,   0,   0,   0},
         "the PNG chunk IHDR fails its CRC"},
        {"BMP as PNG", OneBitFormat::Png, Ascii("BM"),
         "it is not a PNG file (it does not begin with \\x89PNG)"},
    };
}

TEST(OneBitFormatsTest, NamesWhatIsWrong)
{
    for (const Hostile& h : HostileFiles()) {
        SCOPED_TRACE(h.name);
        try {
            tamvero::DecodeOneBit(h.format, h.bytes, "x");
            ADD_FAILURE() << "read";
        } catch (const tamvero::PictureError& e) {
            EXPECT_EQ(e.fault(), tamvero::Fault::PictureNotValid);
            EXPECT_EQ(e.subject(), "x");
            EXPECT_EQ(std::string(e.what()), std::string("Cannot read x: ") + h.message);
        }
    }
}

// Every good file cut anywhere inside it fails with a PictureError, never
// reads out of bounds or passes for a picture (the sanitizer build watches
// the reads).
TEST(OneBitFormatsTest, RefusesEveryCut)
{
    std::vector<ToolFile> files = ToolFiles();
    files.push_back({"our PNG", OneBitFormat::Png,
                     tamvero::EncodeOneBit(OneBitFormat::Png, 10, 3, kTenByThree)});
    files.push_back({"our NSL", OneBitFormat::Nsl,
                     tamvero::EncodeOneBit(OneBitFormat::Nsl, 10, 3, kTenByThree)});
    for (const ToolFile& file : files) {
        for (std::size_t length = 0; length < file.bytes.size(); ++length) {
            // A P1 may end in white space; its last pixel is the last digit.
            const Bytes cut(file.bytes.begin(),
                            file.bytes.begin() + static_cast<std::ptrdiff_t>(length));
            if (std::string(file.name).find("P1") != std::string::npos &&
                std::string(file.bytes.begin() + static_cast<std::ptrdiff_t>(length),
                            file.bytes.end())
                        .find_first_of("01") == std::string::npos)
                continue;
            SCOPED_TRACE(std::string(file.name) + " cut at " + std::to_string(length));
            EXPECT_THROW(tamvero::DecodeOneBit(file.format, cut, "x"), tamvero::PictureError);
        }
    }
}

// The signatures, as each format's own description gives them; OTB and WBMP
// begin with sizes and are told by name alone.
TEST(OneBitFormatsTest, TellsTheFormatsWithASignatureByContent)
{
    using tamvero::FormatFromContent;
    struct Case {
        const char* label;
        std::string head;
        std::optional<OneBitFormat> format;
    };
    const Case cases[] = {
        {"NOL", std::string("NOL\0\1\0", 6), OneBitFormat::Nol},
        {"NGG", std::string("NGG\0\1\0", 6), OneBitFormat::Ngg},
        {"NLM", "NLM \1", OneBitFormat::Nlm},
        {"NSL", "FORM\x01\xFENSLD", OneBitFormat::Nsl},
        {"NPM", std::string("NPM\0\0\0", 6), OneBitFormat::Npm},
        {"raw PBM", "P4\n8 1\n", OneBitFormat::Pbm},
        {"plain PBM", "P1\n8 1\n", OneBitFormat::Pbm},
        {"PNG", "\x89PNG\r\n\x1a\n", OneBitFormat::Png},
        {"NOL's letters without its zero", "NOLX", std::nullopt},
        {"another IFF file",
         "FORM\x01\xFE"
         "AIFF",
         std::nullopt},
        {"a greymap", "P5\n8 1\n", std::nullopt},
        {"PNG cut inside its signature", "\x89PNG", std::nullopt},
        {"OTB", std::string("\0\x08\x01\x01", 4), std::nullopt},
        {"WBMP", std::string("\0\0\x08\x01", 4), std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Bytes head(c.head.begin(), c.head.end());
        EXPECT_EQ(FormatFromContent(head), c.format);
    }
    // Every format's own files carry the signature its row tests.
    const std::vector<std::uint8_t> black(8 * 8, 1);
    for (const OneBitFormat format : tamvero::kAllOneBitFormats) {
        SCOPED_TRACE(tamvero::FormatName(format));
        const std::vector<std::uint8_t> file = tamvero::EncodeOneBit(format, 8, 8, black);
        const std::optional<OneBitFormat> expected =
            format == OneBitFormat::Otb || format == OneBitFormat::Wbmp ? std::nullopt
            : format == OneBitFormat::PlainPbm ? std::optional(OneBitFormat::Pbm)
                                               : std::optional(format);
        EXPECT_EQ(FormatFromContent(
                      std::span(file).first(std::min(file.size(), tamvero::kOneBitHeadBytes))),
                  expected);
    }
}

TEST(OneBitFormatsTest, KnowsTheExtensionsAndNetworkCodes)
{
    EXPECT_EQ(tamvero::FormatFromName("/a.b/LOGO.NOL"), OneBitFormat::Nol);
    EXPECT_EQ(tamvero::FormatFromName("x.Pbm"), OneBitFormat::Pbm);
    EXPECT_EQ(tamvero::FormatFromName("x.wbmp"), OneBitFormat::Wbmp);
    EXPECT_EQ(tamvero::FormatFromName("x.bmp"), std::nullopt);
    EXPECT_EQ(tamvero::FormatFromName("folder.nol/file"), std::nullopt);
    EXPECT_EQ(tamvero::FormatFromName("nol"), std::nullopt);

    EXPECT_EQ(tamvero::ParseNetworkCode("244-05"), (tamvero::NetworkCode{244, 5}));
    EXPECT_EQ(tamvero::ParseNetworkCode("000 00"), (tamvero::NetworkCode{0, 0}));
    for (const char* bad : {"", "244", "1000-1", "244-100", "a-1", "-1-2", "244-"})
        EXPECT_EQ(tamvero::ParseNetworkCode(bad), std::nullopt) << bad;
}

class OneBitFileTest : public scratch::ScratchFolderTest {};

TEST_F(OneBitFileTest, ReadsByExtensionAndNamesTheFile)
{
    const auto path = folder_ / "logo.nol";
    scratch::WriteRaw(path, ToolFiles()[0].bytes);
    EXPECT_EQ(tamvero::ReadOneBitPicture(path.string()).black, kTenByThree);
    // The same bytes under another format's name are that format's fault.
    const auto wrong = folder_ / "logo.otb";
    scratch::WriteRaw(wrong, ToolFiles()[0].bytes);
    try {
        tamvero::ReadOneBitPicture(wrong.string());
        ADD_FAILURE();
    } catch (const tamvero::PictureError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot read " + wrong.string() +
                                             ": this OTB file has 0 bits a pixel; only 1 is read");
    }
    try {
        tamvero::ReadOneBitPicture((folder_ / "missing.pbm").string());
        ADD_FAILURE();
    } catch (const tamvero::PictureError& e) {
        EXPECT_EQ(e.fault(), tamvero::Fault::CannotOpenFile);
    }
    EXPECT_THROW(tamvero::ReadOneBitPicture("x.jpg"), tamvero::PictureError);
}

// PNGs of every colour type through every row filter, plain and
// interlaced, written by the tests' own zlib writer: the exact reader
// unfilters each row (a fault in one filter moves the bytes of every row
// after it) and takes as black exactly the opaque pixels whose colour is
// 0, 0, 0. The pattern: black where (3x + 5y) mod 7 < 3, other pixels
// colours from 1 to 254 that differ from pixel to pixel and sample to
// sample; where there is alpha, every fourth diagonal half transparent.
struct OneBitPngCase {
    const char* name;
    pngtest::ColourType colour;
    int depth;
};

bool PatternBlack(int x, int y) { return (3 * x + 5 * y) % 7 < 3; }
bool PatternOpaque(int x, int y) { return (x + y) % 4 != 0; }

class OneBitPngFilters : public testing::TestWithParam<std::tuple<OneBitPngCase, int, bool>> {};

TEST_P(OneBitPngFilters, ReadEachPixelExactly)
{
    const auto [c, filter, interlaced] = GetParam();
    const int width = 13, height = 7;
    const bool alpha = c.colour == pngtest::GreyAlpha || c.colour == pngtest::Rgba;
    const unsigned full = c.depth == 16 ? 65535u : (1u << c.depth) - 1u;
    pngtest::Picture picture;
    picture.width = width;
    picture.height = height;
    picture.colour = c.colour;
    picture.depth = c.depth;
    picture.interlaced = interlaced;
    picture.filter = filter;
    const int channels = pngtest::Channels(c.colour);
    picture.sample = [&, colour = c.colour](int x, int y, int channel) -> unsigned {
        if (alpha && channel == channels - 1)
            return PatternOpaque(x, y) ? full : full / 2;
        if (colour == pngtest::Palette)  // index 0 black, the others colours
            return PatternBlack(x, y) ? 0u : 1u + unsigned(x + y) % 3u;
        if (PatternBlack(x, y))
            return 0u;
        if (full == 1)
            return 1u;
        const unsigned v = 1u + unsigned(x * 37 + y * 91 + channel * 53) % 254u;
        return full == 255 ? v : v * 257u;
    };
    if (c.colour == pngtest::Palette)
        picture.palette = {0, 0, 0, 255, 0, 0, 0, 9, 0, 40, 40, 40};
    const tamvero::OneBitPicture decoded =
        tamvero::DecodeOneBit(OneBitFormat::Png, pngtest::Encode(picture), "x.png");
    ASSERT_EQ(decoded.width, width);
    ASSERT_EQ(decoded.height, height);
    std::vector<std::uint8_t> expected;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            expected.push_back(PatternBlack(x, y) && (!alpha || PatternOpaque(x, y)) ? 1 : 0);
    EXPECT_EQ(decoded.black, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Png, OneBitPngFilters,
    testing::Combine(testing::Values(OneBitPngCase{"Grey1", pngtest::Grey, 1},
                                     OneBitPngCase{"Grey8", pngtest::Grey, 8},
                                     OneBitPngCase{"Grey16", pngtest::Grey, 16},
                                     OneBitPngCase{"GreyAlpha8", pngtest::GreyAlpha, 8},
                                     OneBitPngCase{"GreyAlpha16", pngtest::GreyAlpha, 16},
                                     OneBitPngCase{"Rgb8", pngtest::Rgb, 8},
                                     OneBitPngCase{"Rgba8", pngtest::Rgba, 8},
                                     OneBitPngCase{"Palette2", pngtest::Palette, 2},
                                     OneBitPngCase{"Palette8", pngtest::Palette, 8}),
                     testing::Values(0, 1, 2, 3, 4, pngtest::kEachFilter), testing::Bool()),
    [](const auto& param) {
        const int filter = std::get<1>(param.param);
        return std::string(std::get<0>(param.param).name) + "_" +
               (filter == pngtest::kEachFilter ? std::string("EachFilter")
                                               : "Filter" + std::to_string(filter)) +
               (std::get<2>(param.param) ? "_Adam7" : "");
    });

}  // namespace
