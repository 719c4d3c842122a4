// What a file that comes in is, whatever it is named: each kind of file
// under its own name and under a wrong one, with what IdentifyIncomingFile
// returns or the message it throws. The files are written by the tests'
// own writers (a zlib-only PNG, the BMP builder), never by the readers.
#include "../imageio/PngWriter.h"
#include "../picturefiles/BmpBuilder.h"
#include "DocumentOperations.h"
#include "Incoming.h"
#include "IoError.h"

#include "../ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace tamvero;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// 8 x 2, the left half black: exact black and white.
Bytes BlackAndWhitePng()
{
    pngtest::Picture p;
    p.width = 8;
    p.height = 2;
    p.sample = [](int x, int, int) { return x < 4 ? 0u : 255u; };
    return pngtest::Encode(p);
}

// The same with a grey column: the panel's choices are needed.
Bytes GreyPng()
{
    pngtest::Picture p;
    p.width = 8;
    p.height = 2;
    p.sample = [](int x, int, int) { return x == 7 ? 128u : 0u; };
    return pngtest::Encode(p);
}

Bytes Bmp()
{
    bmptest::BmpParams p;
    p.width = 4;
    p.height = 4;
    return bmptest::WriteBmp(p);
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// "NOL" 0 1 0, MCC 242 and MNC 1, 72 x 14 (16 bits each, low byte first),
// 1 0 1 0, two bytes; then one ASCII digit a pixel.
Bytes Nol()
{
    // Sized first and filled in place: mingw's g++ 12 at -O3 takes an
    // insert after an initialiser list for a write out of bounds.
    const std::uint8_t head[] = {'N', 'O', 'L', 0, 1, 0, 0xF2, 0, 1, 0,
                                 72,  0,   14,  0, 1, 0, 1,    0, 0, 0};
    Bytes b(sizeof head + 72 * 14, '0');
    std::copy(std::begin(head), std::end(head), b.begin());
    return b;
}

// A menu page's phone file, as Save as writes it.
Bytes MenuFile()
{
    PhoneDocument document(DocumentKind::Menu);
    const auto image = PackPhoneFile(document, 0);
    return Bytes(image.begin(), image.end());
}

struct Case {
    const char* label;
    const char* name;
    Bytes (*bytes)();  // null: no file there
    IncomingRules rules;
    std::optional<IncomingKind> kind;  // or else the error
    std::string error;                 // @: the file's path
};

IncomingRules Nameless()
{
    IncomingRules r;
    r.nameless = true;
    return r;
}
IncomingRules OpenCommand()
{
    IncomingRules r;
    r.refusedAsPhoneFile = true;
    return r;
}
IncomingRules Converted()
{
    IncomingRules r;
    r.everyPictureConverted = true;
    return r;
}

const std::string kNotPng = "Cannot read @: it is not a PNG file (it does not begin with \\x89PNG)";

const Case kCases[] = {
    {"phone file", "menu.mnu", MenuFile, {}, IncomingKind::PhoneFile, ""},
    {"phone file named as a BMP", "menu.bmp", MenuFile, {}, IncomingKind::PhoneFile, ""},
    {"phone file named as a PNG", "menu.png", MenuFile, {}, IncomingKind::PhoneFile, ""},
    {"black and white PNG", "menu.png", BlackAndWhitePng, {}, IncomingKind::OneBit, ""},
    {"black and white PNG named otherwise",
     "menu_png.dat",
     BlackAndWhitePng,
     {},
     IncomingKind::OneBit,
     ""},
    {"black and white PNG named as a NOL",
     "logo.nol",
     BlackAndWhitePng,
     {},
     IncomingKind::OneBit,
     ""},
    {"black and white PNG named as a BMP",
     "logo.bmp",
     BlackAndWhitePng,
     {},
     IncomingKind::OneBit,
     ""},
    {"black and white PNG given to Open", "menu_png.dat", BlackAndWhitePng, OpenCommand(),
     IncomingKind::OneBit, ""},
    {"grey PNG", "grey.png", GreyPng, {}, IncomingKind::Picture, ""},
    {"grey PNG named otherwise", "grey", GreyPng, {}, IncomingKind::Picture, ""},
    {"BMP", "copy.bmp", Bmp, {}, IncomingKind::Bitmap, ""},
    {"BMP, the extension in capitals", "COPY.BMP", Bmp, {}, IncomingKind::Bitmap, ""},
    {"BMP named as a PNG",
     "copy.bmp.png",
     Bmp,
     {},
     std::nullopt,
     "Unknown picture file extension (.png)"},
    {"BMP named as a JPEG",
     "copy.jpg",
     Bmp,
     {},
     std::nullopt,
     "Unknown picture file extension (.jpg)"},
    {"BMP named as a NOL",
     "copy.nol",
     Bmp,
     {},
     std::nullopt,
     "Unknown picture file extension (.nol)"},
    {"BMP without a name's extension",
     "copy",
     Bmp,
     {},
     std::nullopt,
     "Unknown picture file extension (.)"},
    {"BMP named as a JPEG, given to Open", "copy.jpg", Bmp, OpenCommand(), std::nullopt,
     "Unknown picture file extension (.jpg)"},
    {"BMP from standard input", "copy", Bmp, Nameless(), IncomingKind::Bitmap, ""},
    {"BMP with picture options", "copy.jpg", Bmp, Converted(), IncomingKind::Picture, ""},
    {"NOL", "logo.nol", Nol, {}, IncomingKind::OneBit, ""},
    // The phone-logo formats with a signature are told by it, whatever the name.
    {"NOL named otherwise", "logo.txt", Nol, {}, IncomingKind::OneBit, ""},
    {"NOL named as a BMP", "logo.bmp", Nol, {}, IncomingKind::OneBit, ""},
    {"NOL from standard input", "logo", Nol, Nameless(), IncomingKind::OneBit, ""},
    {"plain PBM named otherwise",
     "wall.txt",
     [] { return Text("P1\n2 1\n1 0\n"); },
     {},
     IncomingKind::OneBit,
     ""},
    // A signature and what follows it do not agree: the format's reader says so.
    {"NOL cut short named otherwise",
     "logo.txt",
     [] {
         return Bytes{'N', 'O', 'L', 0, 1};
     },
     {},
     std::nullopt,
     "Cannot read @: the file ends inside the NOL header"},
    // OTB begins with sizes, no signature: its name alone tells it.
    {"OTB",
     "logo.otb",
     [] {
         return Bytes{0, 8, 1, 1, 0xF0};
     },
     {},
     IncomingKind::OneBit,
     ""},
    {"OTB named otherwise",
     "logo.txt",
     [] {
         return Bytes{0, 8, 1, 1, 0xF0};
     },
     {},
     std::nullopt,
     "Unknown picture file extension (.txt)"},
    {"GIF", "photo.gif", [] { return Text("GIF89a\x01"); }, {}, IncomingKind::Picture, ""},
    {"GIF named otherwise",
     "photo.dat",
     [] { return Text("GIF89a\x01"); },
     {},
     IncomingKind::Picture,
     ""},
    // A one-bit format's name is read as that format: its reader says what is wrong.
    {"GIF named as a PNG",
     "photo.png",
     [] { return Text("GIF89a\x01"); },
     {},
     std::nullopt,
     kNotPng},
    {"text named as a PNG", "notes.png", [] { return Text("hello"); }, {}, std::nullopt, kNotPng},
    {"text",
     "notes.txt",
     [] { return Text("hello"); },
     {},
     std::nullopt,
     "Unknown picture file extension (.txt)"},
    {"text given to Open", "notes.txt", [] { return Text("hello"); }, OpenCommand(), std::nullopt,
     "@ is not a picture message, operator logo, screen or menu file"},
    // Import's BMP reader has the last word on a .bmp.
    {"text named as a BMP",
     "notes.bmp",
     [] { return Text("hello"); },
     {},
     IncomingKind::Bitmap,
     ""},
    {"text from standard input", "notes", [] { return Text("hello"); }, Nameless(),
     IncomingKind::Bitmap, ""},
    {"missing PNG", "gone.png", nullptr, {}, std::nullopt, "Cannot open file @"},
    {"missing file given to Open", "gone", nullptr, OpenCommand(), std::nullopt,
     "Cannot open file @"},
    {"missing file with picture options", "gone.jpg", nullptr, Converted(), std::nullopt,
     "Cannot open file @"},
};

class IncomingTest : public testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        dir_ = fs::path(testing::TempDir()) /
               ("incoming-" + std::to_string(::getpid()) + "-" + scratch::TestName());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
};

TEST_P(IncomingTest, SaysWhatTheFileIs)
{
    const Case& c = GetParam();
    const std::string path = (dir_ / c.name).string();
    if (c.bytes) {
        const Bytes bytes = c.bytes();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    std::string expected = c.error;
    if (const auto at = expected.find('@'); at != std::string::npos)
        expected.replace(at, 1, path);
    try {
        const IncomingFile file = IdentifyIncomingFile(path, c.rules);
        ASSERT_TRUE(c.kind) << "expected \"" << expected << "\"";
        EXPECT_EQ(file.kind, *c.kind);
        EXPECT_EQ(file.phoneFile.has_value(), file.kind == IncomingKind::PhoneFile);
        EXPECT_EQ(file.picture.has_value(), file.kind == IncomingKind::OneBit);
    } catch (const Error& e) {
        EXPECT_FALSE(c.kind) << e.what();
        EXPECT_EQ(std::string(e.what()), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, IncomingTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& param) {
                             std::string name;
                             for (const char* p = param.param.label; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// What is read exactly is the picture itself: the black and white PNG under
// a name of no format, its left half black.
TEST(IncomingPicture, IsReadExactlyByItsContent)
{
    const fs::path path =
        fs::path(testing::TempDir()) / ("incoming-" + std::to_string(::getpid()) + "-menu_png.dat");
    const Bytes bytes = BlackAndWhitePng();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    const IncomingFile file = IdentifyIncomingFile(path.string());
    fs::remove(path);
    ASSERT_EQ(file.kind, IncomingKind::OneBit);
    EXPECT_EQ(file.picture->width, 8);
    EXPECT_EQ(file.picture->height, 2);
    const Bytes expected = {1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0};
    EXPECT_EQ(file.picture->black, expected);
}

}  // namespace
