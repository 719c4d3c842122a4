// Import and Open as the editor and the converter both run them: what the
// document holds afterwards, and that a refused file changes nothing.
#include "../picturefiles/BmpBuilder.h"
#include "BmpReader.h"
#include "DocumentOperations.h"
#include "Headers.h"

#include "../ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

using namespace tamvero;
namespace fs = std::filesystem;

namespace {

class DocumentOperationsTest : public testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::path(testing::TempDir()) /
               ("operations-" + std::to_string(::getpid()) + "-" + scratch::TestName());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Write(const std::string& name, const bmptest::Bytes& bytes) const
    {
        const std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    fs::path dir_;
};

// A 24-bit picture, black on its diagonal.
bmptest::Bytes Diagonal(int width, int height)
{
    bmptest::BmpParams p;
    p.width = width;
    p.height = height;
    p.pixel = [](int x, int y) { return x == y ? 0x000000u : 0x0000FFu; };
    return bmptest::WriteBmp(p);
}

// A screen document with a frame count of 7 in its file image and one black
// pixel in the corner that a 10 x 10 picture does not cover.
PhoneDocument Drawn()
{
    PhoneDocument document(DocumentKind::Screen);
    document.SetPixel(111, 63, Colour::Black);
    document.FileImage()[kFrameCountOffset] = 7;
    return document;
}

TEST_F(DocumentOperationsTest, ImportResetsThenTakesTheTopLeftArea)
{
    PhoneDocument document = Drawn();
    ImportBitmap(document, Write("d.bmp", Diagonal(10, 10)));
    const PhoneDocument blank(DocumentKind::Screen);
    EXPECT_TRUE(std::ranges::equal(document.FileImage(), blank.FileImage()));
    for (int y = 0; y < document.height(); ++y)
        for (int x = 0; x < document.width(); ++x)
            ASSERT_EQ(document.IsBlack(x, y), x == y && x < 10) << x << "," << y;
}

TEST_F(DocumentOperationsTest, RefusedPictureLeavesTheDocumentAsItWas)
{
    bmptest::Bytes truncated = Diagonal(10, 10);
    truncated.resize(truncated.size() - 20);
    for (const std::string& name : {Write("short.bmp", truncated), Write("d.png", Diagonal(10, 10)),
                                    (dir_ / "missing.bmp").string()}) {
        SCOPED_TRACE(name);
        PhoneDocument document = Drawn();
        EXPECT_THROW(ImportBitmap(document, name), PictureError);
        const PhoneDocument before = Drawn();
        EXPECT_TRUE(std::ranges::equal(document.Pixels(), before.Pixels()));
        EXPECT_TRUE(std::ranges::equal(document.FileImage(), before.FileImage()));
    }
}

// Paste's path: an area read elsewhere replaces the picture as Import does;
// an area of another size changes nothing.
TEST(DocumentOperations, ImportAreaOfTheDocumentsSizeOnly)
{
    BmpArea area;
    area.width = 112;
    area.height = 64;
    area.black.assign(112 * 64, 0);
    area.black[1] = 1;
    PhoneDocument document = Drawn();
    ImportArea(document, area);
    const PhoneDocument blank(DocumentKind::Screen);
    EXPECT_TRUE(std::ranges::equal(document.FileImage(), blank.FileImage()));
    EXPECT_TRUE(std::ranges::equal(document.Pixels(), area.black));

    area.width = 90;
    document = Drawn();
    EXPECT_THROW(ImportArea(document, area), std::invalid_argument);
    EXPECT_TRUE(std::ranges::equal(document.Pixels(), Drawn().Pixels()));
}

TEST(DocumentOperations, OpenTakesTheFilesPictureAndGivesItsFrameCount)
{
    PhoneFileContents file;
    file.kind = DocumentKind::Screen;
    file.frameCount = 42;
    file.black.assign(112 * 64, 0);
    file.black[5] = 1;
    PhoneDocument document = Drawn();
    EXPECT_EQ(OpenPhoneFile(document, file), 42);
    EXPECT_TRUE(std::ranges::equal(document.Pixels(), file.black));
    // The header is the default one until a save stores the count.
    EXPECT_EQ(document.FileImage()[kFrameCountOffset], DefaultFrameCount(DocumentKind::Screen));
}

TEST(DocumentOperations, OpenRefusesAFileOfAnotherKind)
{
    PhoneFileContents file;
    file.kind = DocumentKind::Menu;
    file.black.assign(90 * 40, 1);
    PhoneDocument document = Drawn();
    EXPECT_THROW(OpenPhoneFile(document, file), std::invalid_argument);
    EXPECT_TRUE(document.IsBlack(111, 63));
    EXPECT_FALSE(document.IsBlack(0, 0));
}

}  // namespace
