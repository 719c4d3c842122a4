// An independent check: wherever Qt's QImageReader reads a file of the BMP
// suite, our area must hold exactly the pixels that Qt decodes as (0, 0, 0).
// The rows below are the files where we differ on purpose, with the reason.
#include "BmpReader.h"

#include <QImage>
#include <QImageReader>
#include <QString>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

using namespace tamvero;
namespace fs = std::filesystem;

namespace {

const std::map<std::string, const char*> kKnownDifferences = {
    // Run-length data: Qt gives skipped and undecoded pixels colour 0, and a
    // run past the right edge goes on into the next row; we leave skipped
    // pixels not black, as browsers do, and clip the run at the edge.
    {"q/pal4rlecut.bmp", "RLE: pixels after the early end"},
    {"q/pal4rletrns.bmp", "RLE: skipped pixels"},
    {"q/pal8rlecut.bmp", "RLE: pixels after the early end"},
    {"q/pal8rletrns.bmp", "RLE: skipped pixels"},
    {"b/badrle.bmp", "RLE: run past the edge"},
    {"b/badrlebis.bmp", "RLE: run past the edge"},
    {"b/badrleter.bmp", "RLE: run past the edge"},
    {"b/badrle4.bmp", "RLE: run past the edge"},
    {"b/badrle4bis.bmp", "RLE: run past the edge"},
    {"b/badrle4ter.bmp", "RLE: run past the edge"},
    {"b/rletopdown.bmp", "top-down RLE is not a valid bitmap"},
    // Qt reads 256 entries into the pixel data; the table ends at the pixel offset.
    {"q/pal8os2sp.bmp", "short OS/2 colour table"},
    // Qt 6.4 scales bit fields narrower or wider than 8 bits inexactly; we keep
    // the top 8 bits of a wider field and any nonzero value of a narrower one
    // (the suite's own reference pictures agree with us, see BmpSuiteTest).
    {"q/rgb16-3103.bmp", "10-bit field"},
    {"q/rgb32-111110.bmp", "11- and 10-bit fields"},
    {"q/rgb32-7187.bmp", "1-bit field"},
    {"q/rgba16-1924.bmp", "1- and 9-bit fields"},
    {"q/rgba32-1010102.bmp", "10-bit fields"},
    {"q/rgba32-61754.bmp", "17-bit field"},
    {"q/rgba32-81284.bmp", "12-bit field"},
    // Pixel data ends before the rows we need: "Stream read error".
    {"b/shortfile.bmp", "truncated pixel data"},
};

// The colour Qt gives a pixel. For a colour index beyond the table
// QImage::pixel() returns 0 (black) with a warning per pixel; the same value
// is looked up here without the warning.
QRgb QtColour(const QImage& image, int x, int y)
{
    if (image.colorCount() == 0)
        return image.pixel(x, y);
    const int index = image.pixelIndex(x, y);
    return index < image.colorCount() ? image.color(index) : 0;
}

constexpr int kAreaWidth = 127;
constexpr int kAreaHeight = 64;

// `expectSome`: Qt must read at least one file of the folder, or the
// comparison would prove nothing.
void CompareFolder(const char* folder, bool expectSome)
{
    const fs::path root = TAMVERO_BMPSUITE;
    ASSERT_TRUE(fs::is_directory(root / folder)) << "BMP suite not found at " << TAMVERO_BMPSUITE;
    int compared = 0;
    for (const auto& entry : fs::directory_iterator(root / folder)) {
        if (entry.path().extension() != ".bmp")
            continue;
        const std::string name = std::string(folder) + "/" + entry.path().filename().string();
        SCOPED_TRACE(name);

        std::string message;
        BmpArea ours;
        try {
            ours = ReadBmpArea(entry.path().string(), kAreaWidth, kAreaHeight);
        } catch (const PictureError& e) {
            message = e.what();
        }
        QImageReader reader(QString::fromStdString(entry.path().string()), "bmp");
        const QImage image = reader.read();
        if (image.isNull() || kKnownDifferences.count(name))
            continue;

        ++compared;
        ASSERT_EQ(message, "") << "Qt reads it";
        EXPECT_EQ(ours.pictureWidth, image.width());
        EXPECT_EQ(ours.pictureHeight, image.height());
        int mismatches = 0;
        for (int y = 0; y < kAreaHeight; ++y)
            for (int x = 0; x < kAreaWidth; ++x) {
                const bool qtBlack = image.valid(x, y) && (QtColour(image, x, y) & 0xFFFFFFu) == 0;
                mismatches += qtBlack != ours.IsBlack(x, y);
            }
        EXPECT_EQ(mismatches, 0);
    }
    ::testing::Test::RecordProperty("compared", compared);
    if (expectSome) {
        EXPECT_GT(compared, 0) << "Qt read none of the folder";
    }
}

TEST(BmpQtCompare, GoodFiles) { CompareFolder("g", true); }
TEST(BmpQtCompare, QuestionableFiles) { CompareFolder("q", true); }
TEST(BmpQtCompare, BadFiles) { CompareFolder("b", false); }
TEST(BmpQtCompare, ExtraFiles) { CompareFolder("x", false); }

}  // namespace
