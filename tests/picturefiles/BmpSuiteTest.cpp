// The reader over the public BMP suite, one annotated row per file. Good
// files must give exactly the black pixels of their picture; files that show
// the same picture in another encoding must give the same area as the
// plainest file of that picture (the references, cross-checked with
// QImageReader in the Qt comparison test). Bad files give a message or a
// picture, never a crash.
#include "BmpReader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

using namespace tamvero;
namespace fs = std::filesystem;

namespace {

// The suite's pictures are 127 x 64; reading them whole covers every column.
constexpr int kAreaWidth = 127;
constexpr int kAreaHeight = 64;

struct SuiteCase {
    const char* file;
    const char* message;  // nullptr: a picture
    int width = 0, height = 0, blackPixels = 0;
    const char* sameAs = nullptr;  // a file whose area this one must equal
};

SuiteCase Picture(const char* file, int w, int h, int black, const char* sameAs = nullptr)
{
    return {file, nullptr, w, h, black, sameAs};
}
SuiteCase Message(const char* file, const char* message) { return {file, message}; }

constexpr const char* kStream = "Stream read error";
constexpr const char* kNotValid = "Bitmap image is not valid";
// The references: the plainest file of each picture.
constexpr const char* kPal8 = "g/pal8.bmp";    // the palette picture
constexpr const char* kRgb24 = "g/rgb24.bmp";  // the true-colour picture
constexpr const char* kPal1 = "g/pal1.bmp";
constexpr const char* kPal4 = "g/pal4.bmp";
constexpr const char* kRgb16 = "g/rgb16.bmp";

std::ostream& operator<<(std::ostream& out, const SuiteCase& c) { return out << c.file; }

const SuiteCase kCases[] = {
    // g/: every reader must read these.
    Picture("g/pal1.bmp", 127, 64, 5728),
    Picture("g/pal1wb.bmp", 127, 64, 5728, kPal1),  // table order white, black
    Picture("g/pal1bg.bmp", 127, 64, 0),            // two colours, neither black
    Picture("g/pal4.bmp", 127, 64, 2433), Picture("g/pal4gs.bmp", 127, 64, 901),
    Picture("g/pal4rle.bmp", 127, 64, 2433, kPal4), Picture("g/pal8.bmp", 127, 64, 940),
    Picture("g/pal8-0.bmp", 127, 64, 940, kPal8),  // entry count 0: the full 256
    Picture("g/pal8gs.bmp", 127, 64, 841,
            kRgb24),  // grey levels: black where the colour picture is
    Picture("g/pal8nonsquare.bmp", 127, 32, 472),
    Picture("g/pal8os2.bmp", 127, 64, 940, kPal8),  // 12-byte header, 3-byte entries
    Picture("g/pal8rle.bmp", 127, 64, 940, kPal8),
    Picture("g/pal8topdown.bmp", 127, 64, 940, kPal8), Picture("g/pal8v4.bmp", 127, 64, 940, kPal8),
    Picture("g/pal8v5.bmp", 127, 64, 940, kPal8),
    Picture("g/pal8w124.bmp", 124, 61, 904),  // widths around the 4-byte row padding
    Picture("g/pal8w125.bmp", 125, 62, 917), Picture("g/pal8w126.bmp", 126, 63, 927),
    Picture("g/rgb16.bmp", 127, 64, 844),  // 5-5-5 by default
    Picture("g/rgb16bfdef.bmp", 127, 64, 844, kRgb16), Picture("g/rgb16-565.bmp", 127, 64, 843),
    Picture("g/rgb16-565pal.bmp", 127, 64, 843, "g/rgb16-565.bmp"),  // an unused colour table
    Picture("g/rgb24.bmp", 127, 64, 841), Picture("g/rgb24pal.bmp", 127, 64, 841, kRgb24),
    Picture("g/rgb32.bmp", 127, 64, 841, kRgb24), Picture("g/rgb32bf.bmp", 127, 64, 841, kRgb24),
    Picture("g/rgb32bfdef.bmp", 127, 64, 841, kRgb24),

    // q/: readers differ. Ours reads what the format defines and refuses the rest.
    Message("q/pal1huffmsb.bmp", kNotValid),  // OS/2 Huffman compression
    Picture("q/pal1p1.bmp", 127, 64, 0),      // one entry, not black
    Message("q/pal2.bmp", kNotValid),         // 2 bits per pixel: not a Windows depth
    Message("q/pal2color.bmp", kNotValid),
    Picture("q/pal4rlecut.bmp", 127, 64, 2183),          // stops early: the rest stays white
    Picture("q/pal4rletrns.bmp", 127, 64, 2433, kPal4),  // skipped pixels are not black
    Picture("q/pal8offs.bmp", 127, 64, 940, kPal8),      // a gap before the pixels
    Picture("q/pal8os2-hs.bmp", 127, 64, 940, kPal8),
    Picture("q/pal8os2-sz.bmp", 127, 64, 940, kPal8),
    Picture("q/pal8os2sp.bmp", 127, 64, 940, kPal8),     // table ends at the pixel offset
    Picture("q/pal8os2v2-16.bmp", 127, 64, 940, kPal8),  // 16-byte OS/2 2.x header
    Picture("q/pal8os2v2-40sz.bmp", 127, 64, 940, kPal8),
    Picture("q/pal8os2v2-sz.bmp", 127, 64, 940, kPal8),
    Picture("q/pal8os2v2.bmp", 127, 64, 940, kPal8),        // 64-byte OS/2 2.x header
    Picture("q/pal8oversizepal.bmp", 127, 64, 940, kPal8),  // 300 entries: the first 256 count
    Picture("q/pal8rlecut.bmp", 127, 64, 852), Picture("q/pal8rletrns.bmp", 127, 64, 940, kPal8),
    Picture("q/rgb16-231.bmp", 127, 64, 1058),
    Picture("q/rgb16-3103.bmp", 127, 64, 849),             // a 10-bit field keeps its top 8 bits
    Picture("q/rgb16faketrns.bmp", 127, 64, 844, kRgb16),  // the unused bit plays no part
    Message("q/rgb24jpeg.bmp", kNotValid), Picture("q/rgb24largepal.bmp", 127, 64, 841, kRgb24),
    Picture("q/rgb24lprof.bmp", 127, 64, 841, kRgb24),  // colour profiles play no part
    Message("q/rgb24png.bmp", kNotValid),
    Message("q/rgb24rle24.bmp", kNotValid),  // OS/2 24-bit run-length data
    Picture("q/rgb32-111110.bmp", 127, 64, 841, kRgb24),
    Picture("q/rgb32-7187.bmp", 127, 64, 841, kRgb24),
    Picture("q/rgb32-xbgr.bmp", 127, 64, 841, kRgb24),
    Picture("q/rgb32fakealpha.bmp", 127, 64, 841, kRgb24),  // alpha plays no part
    Picture("q/rgb32h52.bmp", 127, 64, 841, kRgb24), Picture("q/rgba16-1924.bmp", 127, 64, 891),
    Picture("q/rgba16-4444.bmp", 127, 64, 856), Picture("q/rgba16-5551.bmp", 127, 64, 844, kRgb16),
    Picture("q/rgba32-1.bmp", 127, 64, 841, kRgb24),
    Picture("q/rgba32-1010102.bmp", 127, 64, 841, kRgb24),
    Picture("q/rgba32-2.bmp", 127, 64, 841, kRgb24), Picture("q/rgba32-61754.bmp", 127, 64, 842),
    Picture("q/rgba32-81284.bmp", 127, 64, 841, kRgb24),
    Picture("q/rgba32abf.bmp", 127, 64, 841, kRgb24),  // compression 6
    Picture("q/rgba32h56.bmp", 127, 64, 841, kRgb24), Message("q/rgba64.bmp", kNotValid),

    // b/: broken files.
    Message("b/badbitcount.bmp", kNotValid),
    Picture("b/badbitssize.bmp", 127, 64, 5728, kPal1),  // the image size field is not used
    Picture("b/baddens1.bmp", 127, 64, 5728, kPal1),
    Picture("b/baddens2.bmp", 127, 64, 5728, kPal1),
    Picture("b/badfilesize.bmp", 127, 64, 5728, kPal1), Message("b/badheadersize.bmp", kNotValid),
    Picture("b/badpalettesize.bmp", 127, 64, 940, kPal8),  // entry count cut at the pixel offset
    Message("b/badplanes.bmp", kNotValid),
    // Runs past the edge: the part inside the row is kept, decoding goes on.
    Picture("b/badrle.bmp", 127, 64, 299), Picture("b/badrle4.bmp", 127, 64, 1361),
    Picture("b/badrle4bis.bmp", 127, 64, 1132), Picture("b/badrle4ter.bmp", 127, 64, 1132),
    Picture("b/badrlebis.bmp", 127, 64, 182), Picture("b/badrleter.bmp", 127, 64, 182),
    Message("b/badwidth.bmp", kNotValid),
    Picture("b/pal8badindex.bmp", 127, 64, 5733),  // indices beyond the table are black
    Message("b/reallybig.bmp", kStream),           // 3000000 x 2000000 declared in 24 kB
    Picture("b/rgb16-880.bmp", 127, 64, 898), Message("b/rletopdown.bmp", kNotValid),
    Message("b/shortfile.bmp", kStream),

    Message("x/ba-bm.bmp", kNotValid),  // an OS/2 bitmap array ("BA")
};

fs::path SuitePath(const char* file) { return fs::path(TAMVERO_BMPSUITE) / file; }

std::vector<std::uint8_t> ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class BmpSuiteTest : public ::testing::TestWithParam<SuiteCase> {};

TEST_P(BmpSuiteTest, GivesTheAnnotatedResult)
{
    const SuiteCase& c = GetParam();
    const fs::path path = SuitePath(c.file);
    ASSERT_TRUE(fs::exists(path)) << path;

    std::string message;
    BmpArea area;
    try {
        area = ReadBmpArea(path.string(), kAreaWidth, kAreaHeight);
    } catch (const PictureError& e) {
        message = e.what();
    }
    // Reading the bytes from memory must agree with reading the file.
    std::string memoryMessage;
    BmpArea memoryArea;
    try {
        memoryArea = DecodeBmpArea(ReadAll(path), kAreaWidth, kAreaHeight);
    } catch (const PictureError& e) {
        memoryMessage = e.what();
    }
    EXPECT_EQ(memoryMessage, message);
    EXPECT_EQ(memoryArea.black, area.black);

    if (c.message) {
        EXPECT_EQ(message, c.message);
        return;
    }
    ASSERT_EQ(message, "");
    EXPECT_EQ(area.pictureWidth, c.width);
    EXPECT_EQ(area.pictureHeight, c.height);
    long black = 0;
    for (std::uint8_t b : area.black)
        black += b;
    EXPECT_EQ(black, c.blackPixels);
    if (c.sameAs) {
        const BmpArea reference =
            ReadBmpArea(SuitePath(c.sameAs).string(), kAreaWidth, kAreaHeight);
        EXPECT_EQ(area.black, reference.black) << "differs from " << c.sameAs;
    }
}

std::string CaseName(const ::testing::TestParamInfo<SuiteCase>& info)
{
    std::string name = info.param.file;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Suite, BmpSuiteTest, ::testing::ValuesIn(kCases), CaseName);

// Every file of the suite has a row, so a new file cannot go untested.
TEST(BmpSuite, EveryFileHasARow)
{
    ASSERT_TRUE(fs::is_directory(TAMVERO_BMPSUITE))
        << "BMP suite not found at " << TAMVERO_BMPSUITE;
    std::set<std::string> listed;
    for (const SuiteCase& c : kCases)
        listed.insert(c.file);
    for (const auto& entry : fs::recursive_directory_iterator(TAMVERO_BMPSUITE)) {
        if (entry.path().extension() != ".bmp")
            continue;
        const std::string relative = fs::relative(entry.path(), TAMVERO_BMPSUITE).generic_string();
        EXPECT_TRUE(listed.count(relative)) << relative << " has no row";
    }
}

}  // namespace
