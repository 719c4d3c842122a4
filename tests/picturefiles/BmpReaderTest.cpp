// The BMP reader on files built here: the messages and their order, exact
// black only, the area against the picture's edges, every header and bit
// depth at byte boundaries, and run-length streams with their odd corners.
#include "BmpBuilder.h"
#include "BmpReader.h"

#include "../ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>
#ifndef _WIN32
#include "../ChildProcess.h"

#include <fcntl.h>
#include <sys/stat.h>
#endif

using namespace tamvero;
using namespace bmptest;
namespace fs = std::filesystem;

namespace {

const std::string kStream = "Stream read error";
const std::string kNotValid = "Bitmap image is not valid";

// The area as text, one line per row from the top: '#' black, '.' not.
std::string Render(const BmpArea& area)
{
    std::string text;
    for (int y = 0; y < area.height; ++y) {
        for (int x = 0; x < area.width; ++x)
            text += area.IsBlack(x, y) ? '#' : '.';
        text += '\n';
    }
    return text;
}

std::string Expected(int width, int height, const std::function<bool(int, int)>& black)
{
    std::string text;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            text += black(x, y) ? '#' : '.';
        text += '\n';
    }
    return text;
}

// The message, or "" when the bytes decode.
std::string DecodeMessage(const Bytes& bytes, int width = 4, int height = 2)
{
    try {
        DecodeBmpArea(bytes, width, height);
        return {};
    } catch (const PictureError& e) {
        return e.what();
    }
}

std::string Decode(const Bytes& bytes, int width, int height)
{
    return Render(DecodeBmpArea(bytes, width, height));
}

// A 4 x 2 picture at 24 bits: top row black, white, black, white; bottom row white.
Bytes Small24()
{
    BmpParams p;
    p.width = 4;
    p.height = 2;
    p.pixel = [](int x, int y) { return y == 0 && x % 2 == 0 ? 0x000000u : 0xFFFFFFu; };
    return WriteBmp(p);
}

// The same at 8 bits with a two-entry table.
Bytes Small8()
{
    BmpParams p;
    p.width = 4;
    p.height = 2;
    p.bitCount = 8;
    p.palette = {{255, 255, 255}, {0, 0, 0}};
    p.pixel = [](int x, int y) { return y == 0 && x % 2 == 0 ? 1u : 0u; };
    return WriteBmp(p);
}

Bytes With(Bytes b, const std::function<void(Bytes&)>& change)
{
    change(b);
    return b;
}

class TempDir {
public:
    TempDir()
    {
        path_ = fs::path(::testing::TempDir()) /
                ("bmpreader-" + std::to_string(::getpid()) + "-" + scratch::TestName());
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempDir() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

void WriteFile(const fs::path& path, const Bytes& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// ---------------------------------------------------------------------------
// File names: the extension comes first, then opening.

enum class Content { Nothing, Empty, Picture, Folder };

struct NameCase {
    const char* name;  // relative to a fresh folder
    Content content;
    const char* message;  // "" = loads; "@" stands for the name as given
};

std::ostream& operator<<(std::ostream& out, const NameCase& c)
{
    return out << '"' << c.name << '"';
}

class FileNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(FileNameTest, MessageOrPicture)
{
    const NameCase& c = GetParam();
    TempDir dir;
    const std::string name = (dir.path() / c.name).string();
    switch (c.content) {
    case Content::Nothing: break;
    case Content::Empty: WriteFile(name, {}); break;
    case Content::Picture: WriteFile(name, Small24()); break;
    case Content::Folder: fs::create_directories(name); break;
    }
    std::string expected = c.message;
    if (const auto at = expected.find('@'); at != std::string::npos)
        expected.replace(at, 1, name);

    std::string message;
    try {
        const BmpArea area = ReadBmpArea(name, 4, 2);
        if (c.content == Content::Picture) {
            EXPECT_EQ(Render(area), "#.#.\n....\n");
        }
    } catch (const PictureError& e) {
        message = e.what();
    }
    EXPECT_EQ(message, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Names, FileNameTest,
    ::testing::Values(
        NameCase{"LOGO.BMP", Content::Picture, ""},  // compared without regard to case
        NameCase{"logo.bMp", Content::Picture, ""}, NameCase{"two.dots.bmp", Content::Picture, ""},
        NameCase{"logo.jpg", Content::Picture, "Unknown picture file extension (.jpg)"},
        // The platform would load these as pictures without pixels; they get
        // the message of any other extension.
        NameCase{"Logo.ICO", Content::Picture, "Unknown picture file extension (.ICO)"},
        NameCase{"logo.wmf", Content::Picture, "Unknown picture file extension (.wmf)"},
        NameCase{"logo.Emf", Content::Picture, "Unknown picture file extension (.Emf)"},
        NameCase{"logo.bmpx", Content::Picture, "Unknown picture file extension (.bmpx)"},
        NameCase{"noextension", Content::Picture, "Unknown picture file extension (.)"},
        NameCase{"endsindot.", Content::Picture, "Unknown picture file extension (.)"},
        // Only a dot after the last slash starts an extension.
        NameCase{"folder.bmp/noextension", Content::Picture, "Unknown picture file extension (.)"},
        NameCase{"missing.png", Content::Nothing, "Unknown picture file extension (.png)"},
        NameCase{"missing.bmp", Content::Nothing, "Cannot open file @"},
        NameCase{"folder.bmp", Content::Folder, "Cannot open file @"},
        NameCase{"empty.bmp", Content::Empty, ""}));

TEST(FileName, EmptyNameHasNoExtension)
{
    try {
        ReadBmpArea("", 4, 2);
        FAIL() << "an empty name loaded";
    } catch (const PictureError& e) {
        EXPECT_STREQ(e.what(), "Unknown picture file extension (.)");
    }
}

TEST(FileName, RelativeNameIsQuotedAsGiven)
{
    try {
        ReadBmpArea("no/such/folder/../x.bmp", 4, 2);
        FAIL() << "a missing file loaded";
    } catch (const PictureError& e) {
        EXPECT_STREQ(e.what(), "Cannot open file no/such/folder/../x.bmp");
    }
}

TEST(EmptyFile, IsAPictureOfNoPixels)
{
    TempDir dir;
    WriteFile(dir.path() / "empty.bmp", {});
    for (const BmpArea& area :
         {ReadBmpArea((dir.path() / "empty.bmp").string(), 72, 28), DecodeBmpArea({}, 72, 28)}) {
        EXPECT_EQ(area.pictureWidth, 0);
        EXPECT_EQ(area.pictureHeight, 0);
        ASSERT_EQ(area.black.size(), 72u * 28u);
        EXPECT_EQ(Render(area), Expected(72, 28, [](int, int) { return false; }));
    }
}

// ---------------------------------------------------------------------------
// Contents that fail, in the order the checks run.

struct ContentCase {
    const char* what;
    Bytes bytes;
    std::string message;
};

std::ostream& operator<<(std::ostream& out, const ContentCase& c) { return out << c.what; }

class BadContentTest : public ::testing::TestWithParam<ContentCase> {};

TEST_P(BadContentTest, GivesItsMessage)
{
    EXPECT_EQ(DecodeMessage(GetParam().bytes), GetParam().message);
}

Bytes Prefix(const Bytes& b, std::size_t n)
{
    return Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n));
}

std::vector<ContentCase> BadContents()
{
    const Bytes b24 = Small24();
    const Bytes b8 = Small8();
    auto field16 = [](const Bytes& b, std::size_t at, std::uint32_t v) {
        return With(b, [=](Bytes& x) { PutU16(x, at, v); });
    };
    auto field32 = [](const Bytes& b, std::size_t at, std::uint32_t v) {
        return With(b, [=](Bytes& x) { PutU32(x, at, v); });
    };
    BmpParams rle;
    rle.width = 4;
    rle.height = 2;
    rle.bitCount = 8;
    rle.palette = {{0, 0, 0}};
    const Bytes rle8 = WriteRleBmp(rle, {0, 1});
    BmpParams masked;
    masked.width = 4;
    masked.height = 2;
    masked.bitCount = 32;
    masked.masks = {0xFF0000, 0xFF00, 0xFF};
    const Bytes bitFields = WriteBmp(masked);

    return {
        {"1 byte", {'B'}, kStream},
        {"13 bytes of a good file", Prefix(b24, 13), kStream},
        {"13 bytes without BM: the length is checked first", Bytes(13, 'x'), kStream},
        {"file header only", Prefix(b24, 14), kStream},
        {"info header cut short", Prefix(b24, 30), kStream},
        {"no BM", With(b24, [](Bytes& x) { x[1] = 'A'; }), kNotValid},
        {"no BM, info header cut short", With(Prefix(b24, 20), [](Bytes& x) { x[0] = 'b'; }),
         kNotValid},
        {"0 planes", field16(b24, kPlanesField, 0), kNotValid},
        {"2 planes", field16(b24, kPlanesField, 2), kNotValid},
        {"header size 41", field32(b24, kHeaderSizeField, 41), kNotValid},
        {"header size 0", field32(b24, kHeaderSizeField, 0), kNotValid},
        {"embedded JPEG", field32(b24, kCompressionField, 4), kNotValid},
        {"embedded PNG", field32(b24, kCompressionField, 5), kNotValid},
        {"unknown compression", field32(b24, kCompressionField, 7), kNotValid},
        {"RLE8 at 4 bits", field16(rle8, kBitCountField, 4), kNotValid},
        {"RLE4 at 8 bits", field32(rle8, kCompressionField, 2), kNotValid},
        {"bit fields at 24 bits", field16(bitFields, kBitCountField, 24), kNotValid},
        {"bit count 0", field16(b24, kBitCountField, 0), kNotValid},
        {"bit count 2", field16(b8, kBitCountField, 2), kNotValid},
        {"bit count 64", field16(b24, kBitCountField, 64), kNotValid},
        {"width 0", field32(b24, kWidthField, 0), kNotValid},
        {"negative width", field32(b24, kWidthField, static_cast<std::uint32_t>(-4)), kNotValid},
        {"height 0", field32(b24, kHeightField, 0), kNotValid},
        {"height -2^31", field32(b24, kHeightField, 0x80000000u), kNotValid},
        {"top-down run-length data", field32(rle8, kHeightField, static_cast<std::uint32_t>(-2)),
         kNotValid},
        {"masks cut short", Prefix(bitFields, 14 + 40 + 8), kStream},
        {"colour table cut short", Prefix(b8, 14 + 40 + 6), kStream},
        {"colour table declared past the end",
         With(field32(b8, kColoursUsedField, 1000),
              [](Bytes& x) { PutU32(x, kDataOffsetField, 0); }),
         kStream},
        // The top row comes last in a bottom-up file.
        {"pixel data one byte short", Prefix(b24, b24.size() - 1), kStream},
        {"pixel data offset past the end", field32(b24, kDataOffsetField, 100000), kStream},
        {"huge declared size in a small file",
         field32(field32(b24, kWidthField, 3000000), kHeightField, 2000000), kStream},
    };
}

INSTANTIATE_TEST_SUITE_P(Contents, BadContentTest, ::testing::ValuesIn(BadContents()));

// A top-down file needs only its first rows: a huge declared size costs
// nothing when the area's bytes are there.
TEST(HugeDeclaredSize, TopDownWithTheAreaPresentLoads)
{
    BmpParams p;
    p.width = 4;
    p.height = 1;
    p.topDown = true;
    p.pixel = [](int x, int) { return x == 1 ? 0u : 0xFFFFFFu; };
    Bytes b = WriteBmp(p);
    PutU32(b, kWidthField, 3000000);
    PutU32(b, kHeightField, static_cast<std::uint32_t>(-2000000));
    const BmpArea area = DecodeBmpArea(b, 4, 1);
    EXPECT_EQ(area.pictureWidth, 3000000);
    EXPECT_EQ(area.pictureHeight, 2000000);
    EXPECT_EQ(Render(area), ".#..\n");
    // The second row lies 9 MB further on, past the end.
    EXPECT_EQ(DecodeMessage(b, 4, 2), kStream);
}

TEST(PixelData, OnlyTheAreasBytesMustBePresent)
{
    // Cut the file inside the top row, after the first two pixels: an area
    // of two columns still loads, one of three does not.
    const Bytes b = Small24();
    const Bytes cut = Prefix(b, b.size() - 6);
    EXPECT_EQ(Decode(cut, 2, 2), "#.\n..\n");
    EXPECT_EQ(DecodeMessage(cut, 3, 1), kStream);
}

// ---------------------------------------------------------------------------
// Colours: black means red, green and blue all exactly 0.

struct ColourCase {
    const char* what;
    BmpParams params;  // one row of six pixels, given by `values`
    std::vector<std::uint32_t> values;
    const char* expected;
};

std::ostream& operator<<(std::ostream& out, const ColourCase& c) { return out << c.what; }

class ColourTest : public ::testing::TestWithParam<ColourCase> {};

TEST_P(ColourTest, OnlyExactBlackIsBlack)
{
    ColourCase c = GetParam();
    c.params.width = static_cast<int>(c.values.size());
    c.params.height = 1;
    const std::vector<std::uint32_t> values = c.values;
    c.params.pixel = [values](int x, int) { return values[static_cast<std::size_t>(x)]; };
    EXPECT_EQ(Decode(WriteBmp(c.params), c.params.width, 1), std::string(c.expected) + "\n");
}

BmpParams Depth(int bits, std::vector<Rgb> palette = {}, std::vector<std::uint32_t> masks = {})
{
    BmpParams p;
    p.bitCount = bits;
    p.palette = std::move(palette);
    p.masks = std::move(masks);
    return p;
}

const std::vector<Rgb> kNearBlack = {{0, 0, 0}, {1, 0, 0},       {0, 1, 0},
                                     {0, 0, 1}, {128, 128, 128}, {255, 255, 255}};

INSTANTIATE_TEST_SUITE_P(
    Colours, ColourTest,
    ::testing::Values(
        // black, (1,0,0), (0,1,0), (0,0,1), grey, white
        ColourCase{"24 bits",
                   Depth(24),
                   {0x000000, 0x010000, 0x000100, 0x000001, 0x808080, 0xFFFFFF},
                   "#....."},
        // The fourth byte (alpha or unused) plays no part.
        ColourCase{"32 bits",
                   Depth(32),
                   {0xFF000000, 0x00010000, 0x00000100, 0x00000001, 0x00808080, 0x00FFFFFF},
                   "#....."},
        ColourCase{"16 bits, 5-5-5",
                   Depth(16),
                   {0x8000, 0x0400, 0x0020, 0x0001, 0x4210, 0x7FFF},
                   "#....."},
        ColourCase{"16 bits, 5-6-5 fields",
                   Depth(16, {}, {0xF800, 0x07E0, 0x001F}),
                   {0x0000, 0x0800, 0x0020, 0x0001, 0x8410, 0xFFFF},
                   "#....."},
        // Fields narrower than 8 bits: the smallest nonzero value is not black;
        // bits outside every field play no part.
        ColourCase{"16 bits, 2-3-1 fields",
                   Depth(16, {}, {0x30, 0x0E, 0x01}),
                   {0x0000, 0x0010, 0x0002, 0x0001, 0xFFC0, 0x003F},
                   "#...#."},
        // Fields wider than 8 bits keep their top 8: red 1 of 1023 is 0.
        ColourCase{"32 bits, 10-10-10 fields",
                   Depth(32, {}, {0x3FF00000, 0x000FFC00, 0x000003FF}),
                   {0xC0000000, 0x00100000, 0x00400000, 0x000003FF, 0x000FFC00, 0x00000000},
                   "##...#"},
        ColourCase{"8 bits, near-black table", Depth(8, kNearBlack), {0, 1, 2, 3, 4, 5}, "#....."},
        ColourCase{"4 bits, near-black table", Depth(4, kNearBlack), {5, 4, 3, 2, 1, 0}, ".....#"},
        ColourCase{"1 bit, white and black",
                   Depth(1, {{255, 255, 255}, {0, 0, 0}}),
                   {0, 1, 1, 0, 1, 0},
                   ".##.#."},
        ColourCase{"8 bits, two black entries",
                   Depth(8, {{255, 255, 255}, {0, 0, 0}, {128, 128, 128}, {0, 0, 0}}),
                   {0, 1, 2, 3, 1, 0},
                   ".#.##."},
        // An index beyond the table is black, as in common browsers.
        ColourCase{"8 bits, index beyond the table",
                   Depth(8, {{255, 255, 255}, {1, 1, 1}}),
                   {0, 1, 2, 255, 0, 1},
                   "..##.."},
        ColourCase{"4 bits, index beyond the table",
                   Depth(4, {{255, 255, 255}}),
                   {0, 15, 0, 1, 0, 0},
                   ".#.#.."}));

// ---------------------------------------------------------------------------
// The area against the picture's size.

TEST(Area, SmallerPictureLeavesTheRestWhite)
{
    BmpParams p;
    p.width = 50;
    p.height = 20;
    p.bitCount = 1;
    p.palette = {{0, 0, 0}, {255, 255, 255}};
    const BmpArea area = DecodeBmpArea(WriteBmp(p), 72, 28);  // all index 0: black
    EXPECT_EQ(area.pictureWidth, 50);
    EXPECT_EQ(area.pictureHeight, 20);
    EXPECT_EQ(Render(area), Expected(72, 28, [](int x, int y) { return x < 50 && y < 20; }));
}

TEST(Area, LargerPictureGivesItsTopLeftCorner)
{
    auto black = [](int x, int y) { return (x * 3 + y * 5) % 7 == 0 || x == 71 || y == 27; };
    BmpParams p;
    p.width = 200;
    p.height = 100;
    p.pixel = [&](int x, int y) { return black(x, y) ? 0u : 0x00FF00u; };
    const BmpArea area = DecodeBmpArea(WriteBmp(p), 72, 28);
    EXPECT_EQ(area.pictureWidth, 200);
    EXPECT_EQ(area.pictureHeight, 100);
    EXPECT_EQ(Render(area), Expected(72, 28, black));
}

TEST(Area, TopDownAndBottomUpGiveTheSamePicture)
{
    auto black = [](int x, int y) { return (x + 2 * y) % 3 == 0; };
    for (int bits : {1, 8, 24}) {
        BmpParams p;
        p.width = 13;
        p.height = 9;
        p.bitCount = bits;
        if (bits <= 8)
            p.palette = {{9, 9, 9}, {0, 0, 0}};
        p.pixel = [&](int x, int y) {
            return bits <= 8 ? (black(x, y) ? 1u : 0u) : (black(x, y) ? 0u : 0x090909u);
        };
        const std::string expected = Expected(10, 6, black);
        EXPECT_EQ(Decode(WriteBmp(p), 10, 6), expected) << bits << " bits, bottom-up";
        p.topDown = true;
        EXPECT_EQ(Decode(WriteBmp(p), 10, 6), expected) << bits << " bits, top-down";
    }
}

// ---------------------------------------------------------------------------
// Row layout at the byte and padding boundaries of every depth.

class RowLayoutTest : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(RowLayoutTest, PixelsLandWhereTheyBelong)
{
    const int bits = std::get<0>(GetParam());  // not a structured binding: lambdas capture these
    const int width = std::get<1>(GetParam());
    auto black = [](int x, int y) { return (x * 5 + y * 3) % 7 < 2 || x == 0; };
    BmpParams p;
    p.width = width;
    p.height = 3;
    p.bitCount = bits;
    if (bits <= 8)
        p.palette = {{255, 255, 255}, {0, 0, 0}};
    p.pixel = [&](int x, int y) -> std::uint32_t {
        if (bits <= 8)
            return black(x, y) ? 1 : 0;
        return black(x, y) ? 0 : (bits == 16 ? 0x7FFF : 0xFFFFFF);
    };
    // Three columns and a row past the edges stay white.
    EXPECT_EQ(Decode(WriteBmp(p), width + 3, 4), Expected(width + 3, 4, [&](int x, int y) {
                  return x < width && y < 3 && black(x, y);
              }));
    // An area narrower than the picture reads only part of each row.
    if (width > 1) {
        EXPECT_EQ(Decode(WriteBmp(p), width - 1, 3), Expected(width - 1, 3, black));
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, RowLayoutTest,
                         ::testing::Combine(::testing::Values(1, 4, 8, 16, 24, 32),
                                            ::testing::Values(1, 7, 8, 9, 31, 32, 33)));

// ---------------------------------------------------------------------------
// Header variants carry the same picture.

struct HeaderCase {
    std::uint32_t headerSize;
    int bits;
};

std::ostream& operator<<(std::ostream& out, const HeaderCase& c)
{
    return out << c.headerSize << "-byte header, " << c.bits << " bits";
}

class HeaderTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderTest, ReadsThePicture)
{
    const HeaderCase c = GetParam();
    auto black = [](int x, int y) { return (x + y) % 4 == 1; };
    BmpParams p;
    p.width = 11;
    p.height = 5;
    p.headerSize = c.headerSize;
    p.bitCount = c.bits;
    if (c.bits <= 8) {
        p.palette = {{200, 0, 0}, {0, 0, 0}, {0, 0, 200}};
        p.pixel = [&](int x, int y) {
            return black(x, y) ? 1u : static_cast<std::uint32_t>(x % 2 * 2);
        };
    } else {
        // Masks in an unusual order, so that the defaults would read wrongly.
        p.masks = {0x000000FF, 0x0000FF00, 0xFF000000};
        p.pixel = [&](int x, int y) {
            return black(x, y) ? 0x00FF0000u : 0x000000FFu << (x % 2 * 8);
        };
    }
    EXPECT_EQ(Decode(WriteBmp(p), 11, 5), Expected(11, 5, black));
}

INSTANTIATE_TEST_SUITE_P(Headers, HeaderTest,
                         ::testing::Values(HeaderCase{12, 8}, HeaderCase{12, 1}, HeaderCase{16, 8},
                                           HeaderCase{64, 4}, HeaderCase{40, 8}, HeaderCase{52, 8},
                                           HeaderCase{56, 8}, HeaderCase{108, 8},
                                           HeaderCase{124, 8}, HeaderCase{40, 32},
                                           HeaderCase{52, 32}, HeaderCase{56, 32},
                                           HeaderCase{108, 32}, HeaderCase{124, 32}));

TEST(ColourTable, ShorterTableAndGapBeforeThePixels)
{
    BmpParams p;
    p.width = 5;
    p.height = 1;
    p.bitCount = 8;
    p.palette = {{255, 255, 255}, {0, 0, 0}, {0, 0, 7}};  // 3 of 256 entries
    p.gapBeforePixels = 37;  // the pixel data offset, not the table's end, says where rows start
    p.pixel = [](int x, int) { return static_cast<std::uint32_t>(x % 3); };
    EXPECT_EQ(Decode(WriteBmp(p), 5, 1), ".#..#\n");
}

TEST(ColourTable, OffsetCutsAShortCoreTable)
{
    // A 12-byte header has no entry count: the table ends where the pixel
    // data starts. Index 2 is then beyond it, and black.
    BmpParams p;
    p.headerSize = 12;
    p.width = 4;
    p.height = 1;
    p.bitCount = 8;
    p.palette = {{255, 255, 255}, {1, 0, 0}};
    p.pixel = [](int x, int) { return static_cast<std::uint32_t>(x % 3); };
    EXPECT_EQ(Decode(WriteBmp(p), 4, 1), "..#.\n");
}

TEST(ColourTable, V5HeaderMasksCountOnlyWithBitFields)
{
    // A version 5 header holds masks; without compression 3 the defaults apply.
    BmpParams p;
    p.headerSize = 124;
    p.width = 2;
    p.height = 1;
    p.bitCount = 32;
    p.masks = {0xFF000000, 0x00FF0000, 0x0000FF00};
    p.pixel = [](int x, int) { return x == 0 ? 0xFF000000u : 0x00000001u; };
    Bytes b = WriteBmp(p);
    PutU32(b, kCompressionField, 0);
    EXPECT_EQ(Decode(b, 2, 1), "#.\n");
}

// ---------------------------------------------------------------------------
// Run-length data.

BmpParams Rle(int bits, int width, int height)
{
    BmpParams p;
    p.width = width;
    p.height = height;
    p.bitCount = bits;
    p.palette = {{255, 255, 255}, {0, 0, 0}};
    return p;
}

struct RleCase {
    const char* what;
    int bits, width, height;
    Bytes stream;          // bottom row first
    const char* expected;  // top row first
};

std::ostream& operator<<(std::ostream& out, const RleCase& c) { return out << c.what; }

class RleTest : public ::testing::TestWithParam<RleCase> {};

TEST_P(RleTest, Decodes)
{
    const RleCase& c = GetParam();
    EXPECT_EQ(Decode(WriteRleBmp(Rle(c.bits, c.width, c.height), c.stream), c.width, c.height),
              c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, RleTest,
    ::testing::Values(
        // Skipped pixels (delta, early end of line) stay white.
        RleCase{"RLE8 runs, delta, absolute run",
                8,
                6,
                4,
                {6, 1, 0, 0,        // bottom row black, end of line
                 2, 1, 0, 2, 2, 1,  // two black, then right 2 and up 1
                 2, 1, 0, 0,        // x 4 and 5 black
                 0, 3, 1, 0, 1, 0,  // absolute: black white black, padded
                 0, 1},             // end of picture
                "#.#...\n....##\n##....\n######\n"},
        RleCase{"RLE4 alternating run, odd absolute run",
                4,
                7,
                2,
                {7, 0x10, 0, 0,              // black white black ...
                 0, 5, 0x01, 0x01, 0x10, 0,  // 0 1 0 1 1, three bytes padded to four
                 0, 1},
                ".#.##..\n#.#.#.#\n"},
        // Runs that cross the right edge keep the part inside the row, consume
        // all their bytes and leave the position at the edge, so the rest of
        // the row's codes draw nothing and the end of line goes on as usual.
        RleCase{"rows whose runs encode padding pixels, as ImageMagick writes them",
                8,
                5,
                3,
                {2, 1, 6, 0, 0, 0,                    // 8 pixels for a row of 5
                 8, 1, 0, 0,                          // the same as one run
                 0, 8, 0, 1, 0, 1, 0, 1, 0, 1, 0, 0,  // and as an absolute run
                 0, 1},
                ".#.#.\n#####\n##...\n"},
        RleCase{"codes after a run past the edge draw nothing on that row",
                8,
                4,
                2,
                {3, 0, 3, 1, 2, 1, 0, 0, 2, 1, 0, 1},
                "##..\n...#\n"},
        RleCase{"an absolute run past the edge consumes its bytes and padding",
                8,
                4,
                2,
                {0, 5, 1, 0, 1, 0, 1, 0, 0, 0, 0, 3, 1, 1, 1, 0, 0, 1},
                "###.\n#.#.\n"},
        RleCase{"RLE4 runs past the edge, encoded and absolute",
                4,
                3,
                2,
                {5, 0x10, 0, 0, 0, 5, 0x01, 0x01, 0x10, 0x00, 0, 1},
                ".#.\n#.#\n"},
        RleCase{"a delta that moves up from the edge goes on",
                8,
                4,
                3,
                {6, 1, 0, 2, 0, 1, 0, 0, 2, 1, 0, 1},
                "##..\n....\n####\n"},
        RleCase{"a delta past the right edge stops",
                8,
                4,
                2,
                {1, 1, 0, 2, 9, 0, 1, 1, 0, 0, 4, 1},
                "....\n#...\n"},
        RleCase{"a delta past the top row stops", 8, 4, 2, {0, 2, 0, 5, 4, 1}, "....\n....\n"},
        RleCase{"end of line on the top row ends it: later data is not read",
                8,
                3,
                2,
                {0, 0, 3, 1, 0, 0, 3, 1},
                "###\n...\n"},
        RleCase{"end-of-line codes followed by an escape",
                8,
                3,
                3,
                {0, 0, 0, 0, 0, 3, 1, 0, 1, 0, 0, 1},
                "#.#\n...\n...\n"},
        // The stream may stop without an end of picture once it is on the top row.
        RleCase{"data ending inside an absolute run on the top row keeps what it held",
                8,
                4,
                1,
                {0, 4, 1, 1},
                "##..\n"},
        RleCase{"data ending on the top row keeps it", 8, 4, 2, {4, 1, 0, 0}, "....\n####\n"}));

// Run-length data that stops, without an end of picture, before it reaches
// the top row: the area's rows are missing, as when uncompressed rows are cut.
struct CutRleCase {
    const char* what;
    int bits;
    Bytes stream;  // a 4 x 3 picture, bottom row first
};

std::ostream& operator<<(std::ostream& out, const CutRleCase& c) { return out << c.what; }

class CutRleTest : public ::testing::TestWithParam<CutRleCase> {};

TEST_P(CutRleTest, IsAStreamReadError)
{
    const CutRleCase& c = GetParam();
    const Bytes file = WriteRleBmp(Rle(c.bits, 4, 3), c.stream);
    EXPECT_EQ(DecodeMessage(file, 4, 3), kStream);
    // Also when the area is only the top row.
    EXPECT_EQ(DecodeMessage(file, 4, 1), kStream);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, CutRleTest,
    ::testing::Values(CutRleCase{"no pixel data: the offset is the file's end", 8, {}},
                      CutRleCase{"after a run", 8, {4, 1}},
                      CutRleCase{"after an end of line", 8, {4, 1, 0, 0}},
                      CutRleCase{"inside a code", 8, {0, 0, 4}},
                      CutRleCase{"inside a delta", 4, {0, 2, 1}},
                      CutRleCase{"inside an absolute run", 8, {0, 0, 0, 4, 1, 1}},
                      CutRleCase{"before an absolute run's padding", 8, {0, 3, 1, 0, 1}}));

// Pixel data that would start at or past the file's end is missing, whatever
// the compression, and even for an area of no pixels.
TEST(PixelData, OffsetAtOrPastTheEndIsAStreamReadError)
{
    BmpParams masked;
    masked.width = 4;
    masked.height = 2;
    masked.bitCount = 16;
    masked.masks = {0xF800, 0x07E0, 0x001F};
    const Bytes rle8 = WriteRleBmp(Rle(8, 4, 2), {0, 1});
    const Bytes rle4 = WriteRleBmp(Rle(4, 4, 2), {0, 1});
    const std::pair<const char*, Bytes> files[] = {{"uncompressed", Small24()},
                                                   {"RLE8", rle8},
                                                   {"RLE4", rle4},
                                                   {"bit fields", WriteBmp(masked)}};
    for (const auto& [what, bytes] : files) {
        for (const std::size_t offset : {bytes.size(), bytes.size() + 1, std::size_t{0xFFFFFFFF}}) {
            const Bytes moved = With(bytes, [&](Bytes& b) {
                PutU32(b, kDataOffsetField, static_cast<std::uint32_t>(offset));
            });
            EXPECT_EQ(DecodeMessage(moved, 4, 2), kStream) << what << ", offset " << offset;
            EXPECT_EQ(DecodeMessage(moved, 0, 0), kStream) << what << ", offset " << offset;
        }
        // The same file with its pixel data in place loads.
        EXPECT_EQ(DecodeMessage(bytes, 0, 0), "") << what;
    }
}

TEST(RleEnd, ExplicitEndsLeaveUnsetPixelsNotBlack)
{
    // End of picture, end of line and delta may all leave pixels unset.
    const Bytes stream = {2, 1, 0, 1};
    EXPECT_EQ(Decode(WriteRleBmp(Rle(8, 4, 3), stream), 4, 3), "....\n....\n##..\n");
    const Bytes lines = {0, 0, 0, 0, 0, 2, 2, 0, 1, 1, 0, 1};
    EXPECT_EQ(Decode(WriteRleBmp(Rle(8, 4, 3), lines), 4, 3), "..#.\n....\n....\n");
}

TEST(RleArea, TopRowsOfATallPictureComeLast)
{
    // 1000 rows, the first 999 from the bottom empty: the area (top row) is
    // the last thing in the stream.
    Bytes stream;
    for (int i = 0; i < 999; ++i)
        stream.insert(stream.end(), {0, 0});
    stream.insert(stream.end(), {3, 1, 0, 2, 2, 0, 2, 1, 0, 1});
    const BmpArea area = DecodeBmpArea(WriteRleBmp(Rle(8, 9, 1000), stream), 8, 2);
    EXPECT_EQ(area.pictureHeight, 1000);
    EXPECT_EQ(Render(area), "###..##.\n........\n");
}

TEST(RleArea, PixelsBeyondTheAreaAreDropped)
{
    // A wide picture whose runs cross the area's right edge.
    const BmpArea area =
        DecodeBmpArea(WriteRleBmp(Rle(4, 300, 2), {255, 0x11, 45, 0x01, 0, 0, 0, 1}), 5, 2);
    EXPECT_EQ(Render(area), ".....\n#####\n");
}

}  // namespace

// ---------------------------------------------------------------------------
// A file is read through a small window of its bytes; whatever its size, the
// file must give what the same bytes give in memory. Sizes on both sides of
// the window (small files are read whole, large ones row by row), rows that
// straddle the read-ahead, and a file that ends inside the area's rows.

struct FileSizeCase {
    int width, height, bitCount;
    std::size_t cutTo;  // 0: whole file
};

std::ostream& operator<<(std::ostream& out, const FileSizeCase& c)
{
    return out << c.width << "x" << c.height << "@" << c.bitCount << (c.cutTo ? " cut" : "");
}

class FileSourceTest : public ::testing::TestWithParam<FileSizeCase> {};

TEST_P(FileSourceTest, FileGivesWhatItsBytesGive)
{
    const FileSizeCase& c = GetParam();
    BmpParams p;
    p.width = c.width;
    p.height = c.height;
    p.bitCount = c.bitCount;
    if (c.bitCount <= 8)
        p.palette = {{255, 255, 255}, {0, 0, 0}};
    p.pixel = [&](int x, int y) {
        const bool black = (x * 7 + y * 3) % 11 == 0 || x == y;
        return c.bitCount <= 8 ? (black ? 1u : 0u) : (black ? 0u : 0x808080u);
    };
    Bytes bytes = WriteBmp(p);
    if (c.cutTo != 0)
        bytes.resize(c.cutTo);
    TempDir dir;
    const fs::path file = dir.path() / "picture.bmp";
    WriteFile(file, bytes);

    std::string fromMemory, fromFile;
    BmpArea memoryArea, fileArea;
    try {
        memoryArea = DecodeBmpArea(bytes, 112, 64);
    } catch (const PictureError& e) {
        fromMemory = e.what();
    }
    try {
        fileArea = ReadBmpArea(file.string(), 112, 64);
    } catch (const PictureError& e) {
        fromFile = e.what();
    }
    EXPECT_EQ(fromFile, fromMemory);
    EXPECT_EQ(fileArea.black, memoryArea.black);
    EXPECT_EQ(fileArea.pictureWidth, memoryArea.pictureWidth);
    if (c.cutTo != 0) {
        EXPECT_EQ(fromFile, "Stream read error");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, FileSourceTest,
    ::testing::Values(FileSizeCase{112, 64, 24, 0},    // 21 KB: read whole
                      FileSizeCase{200, 120, 24, 0},   // 72 KB: just beyond the window
                      FileSizeCase{1365, 64, 24, 0},   // rows of 4096 bytes: the read-ahead exactly
                      FileSizeCase{1400, 70, 24, 0},   // rows longer than the read-ahead
                      FileSizeCase{3000, 200, 8, 0},   // 600 KB at 8 bits
                      FileSizeCase{5000, 100, 32, 0},  // rows of 20 KB
                      FileSizeCase{3000, 200, 24, 1000000}));  // ends inside the area's rows

// A tall run-length picture from a file: the end-of-line codes below the area
// span several read blocks, at odd offsets, and the rows below the area hold
// runs, an absolute run and a delta that are passed over. The file must give
// what its bytes give in memory, whole and cut inside the empty rows.
TEST(RleFile, TallStreamGivesWhatItsBytesGive)
{
    constexpr int kHeight = 70001;
    Bytes stream = {1, 1, 0, 3, 1, 0, 1, 0, 0, 2, 0, 1};  // bottom row, then a delta up
    for (int row = 1; row < kHeight - 3; ++row)
        stream.insert(stream.end(), {0, 0});
    stream.insert(stream.end(), {0, 2, 2, 0, 2, 1, 0, 0,    // third row from the top
                                 0, 0,                      // an empty second row
                                 0, 3, 1, 0, 1, 0, 0, 1});  // the top row
    BmpParams p = Rle(8, 4, kHeight);
    p.gapBeforePixels = 1;  // the stream starts at an odd offset
    const Bytes whole = WriteRleBmp(p, stream);
    const Bytes cut = Prefix(whole, whole.size() / 2);

    TempDir dir;
    for (const Bytes* bytes : {&whole, &cut}) {
        const fs::path file = dir.path() / "tall.bmp";
        WriteFile(file, *bytes);
        std::string fromFile, fromMemory;
        BmpArea fileArea, memoryArea;
        try {
            fileArea = ReadBmpArea(file.string(), 4, 3);
        } catch (const PictureError& e) {
            fromFile = e.what();
        }
        try {
            memoryArea = DecodeBmpArea(*bytes, 4, 3);
        } catch (const PictureError& e) {
            fromMemory = e.what();
        }
        EXPECT_EQ(fromFile, fromMemory);
        EXPECT_EQ(fileArea.black, memoryArea.black);
        if (bytes == &whole) {
            EXPECT_EQ(fromFile, "");
            EXPECT_EQ(fileArea.pictureHeight, kHeight);
            EXPECT_EQ(Render(fileArea), "#.#.\n....\n..##\n");
        } else {
            EXPECT_EQ(fromFile, kStream);
        }
    }
}

#ifndef _WIN32  // FIFOs, devices and child processes are POSIX matters
// ---------------------------------------------------------------------------
// Inputs that are not regular files are refused, as if they could not be
// opened. Each load runs in a child process with a time limit, so a reader
// that blocks fails the test instead of hanging the run.

namespace {

using childtest::InChild;

std::string LoadMessage(const std::string& name)
{
    try {
        ReadBmpArea(name, 4, 2);
        return "loaded";
    } catch (const PictureError& e) {
        return e.what();
    }
}

TEST(NotARegularFile, FifoIsRefusedAtOnceAndKeepsItsBytes)
{
    TempDir dir;
    const std::string name = (dir.path() / "x.bmp").string();
    ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0);
    // Without a writer, a blocking open would wait for one for ever.
    EXPECT_EQ(InChild([&] { return LoadMessage(name); }), "Cannot open file " + name);

    // With a writer and a picture in the FIFO, the reader takes none of it.
    const int fifo = ::open(name.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(fifo, 0);
    const Bytes picture = Small24();
    ASSERT_EQ(::write(fifo, picture.data(), picture.size()), static_cast<ssize_t>(picture.size()));
    EXPECT_EQ(InChild([&] { return LoadMessage(name); }), "Cannot open file " + name);
    Bytes left(picture.size() + 1);
    EXPECT_EQ(::read(fifo, left.data(), left.size()), static_cast<ssize_t>(picture.size()));
    left.resize(picture.size());
    EXPECT_EQ(left, picture);
    ::close(fifo);
}

TEST(NotARegularFile, DevicesAreRefused)
{
    // Each reports a size of 0, which would load as an empty picture.
    TempDir dir;
    for (const char* device : {"/dev/zero", "/dev/urandom", "/dev/null"}) {
        const fs::path name = dir.path() / (std::string(device).substr(5) + ".bmp");
        fs::create_symlink(device, name);
        EXPECT_EQ(InChild([&] { return LoadMessage(name.string()); }),
                  "Cannot open file " + name.string());
    }
}

}  // namespace
#endif
