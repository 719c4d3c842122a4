// tamvero-convert's picture options: how they are read, and what they do to
// pictures that the exact-black import cannot take (grey, colour, PNG,
// transparency). That the editor's panel gives the same bytes is checked by
// the panel's window test.
#include "ConvertCommand.h"
#include "PhoneFile.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>

using namespace tamvero;
namespace fs = std::filesystem;

namespace {

struct ParseCase {
    const char* name;
    std::vector<std::string> options;
    OneBitOptions expected;
};

class PictureOptions : public testing::TestWithParam<ParseCase> {};

TEST_P(PictureOptions, AreRead)
{
    std::vector<std::string> args = GetParam().options;
    args.insert(args.end(), {"screen", "in.png", "out"});
    const ParsedArgs parsed = ParseConvertArgs(args);
    ASSERT_TRUE(parsed.request) << parsed.error;
    ASSERT_TRUE(parsed.request->picture);
    const OneBitOptions& got = *parsed.request->picture;
    const OneBitOptions& want = GetParam().expected;
    EXPECT_EQ(got.fit, want.fit);
    EXPECT_EQ(got.method, want.method);
    EXPECT_EQ(got.brightness, want.brightness);
    EXPECT_EQ(got.contrast, want.contrast);
    EXPECT_EQ(got.threshold, want.threshold);
    EXPECT_EQ(got.invert, want.invert);
    EXPECT_EQ(got.detail, want.detail);
}

INSTANTIATE_TEST_SUITE_P(
    Options, PictureOptions,
    testing::Values(ParseCase{"InvertAloneGivesTheDefaults",
                              {"--invert"},
                              {Fit::Inside, DitherMethod::Best, 0, 0, {}, true}},
                    ParseCase{"Everything",
                              {"--fit", "fill", "--dither", "atkinson", "--brightness", "-100",
                               "--contrast=100"},
                              {Fit::Fill, DitherMethod::Atkinson, -100, 100, {}, false}},
                    ParseCase{"ThresholdImpliesItsMethod",
                              {"--threshold", "0"},
                              {Fit::Inside, DitherMethod::Threshold, 0, 0, 0, false}},
                    ParseCase{"ThresholdWithItsMethod",
                              {"--dither=threshold", "--threshold=255", "--fit=actual"},
                              {Fit::Actual, DitherMethod::Threshold, 0, 0, 255, false}},
                    ParseCase{"DetailGoesWithBest",
                              {"--detail", "0", "--dither=best"},
                              {Fit::Inside, DitherMethod::Best, 0, 0, {}, false, 0}},
                    ParseCase{"DetailAloneKeepsTheDefaultMethod",
                              {"--detail=100"},
                              {Fit::Inside, DitherMethod::Best, 0, 0, {}, false, 100}},
                    ParseCase{"OrderedStretch",
                              {"--dither", "ordered", "--fit", "stretch"},
                              {Fit::Stretch, DitherMethod::Ordered, 0, 0, {}, false}}),
    [](const testing::TestParamInfo<ParseCase>& param) { return param.param.name; });

TEST(PictureOptions, AbsentWithoutAnyOfThem)
{
    const ParsedArgs parsed = ParseConvertArgs({"--frames", "3", "screen", "in.bmp", "out"});
    ASSERT_TRUE(parsed.request);
    EXPECT_FALSE(parsed.request->picture);
}

class ConvertPicture : public testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::path(testing::TempDir()) /
               ("convert-picture-" + std::to_string(::getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    std::string Save(const QImage& image, const std::string& name) const
    {
        const std::string path = Path(name);
        EXPECT_TRUE(image.save(QString::fromStdString(path)));
        return path;
    }

    // Runs the converter; the black share of the screen page it wrote, or -1.
    double BlackShare(const std::vector<std::string>& options, const std::string& input)
    {
        std::vector<std::string> args = options;
        args.insert(args.end(), {"screen", input, Path("out.scr")});
        std::ostringstream out, err;
        if (RunConvert(args, out, err) != kConvertOk) {
            ADD_FAILURE() << err.str();
            return -1;
        }
        const PhoneFileContents file = ReadPhoneFile(Path("out.scr"));
        double black = 0;
        for (std::uint8_t b : file.black)
            black += b;
        return black / static_cast<double>(file.black.size());
    }

    fs::path dir_;
};

QImage Filled(int width, int height, QColor colour, QImage::Format format)
{
    QImage image(width, height, format);
    image.fill(colour);
    return image;
}

TEST_F(ConvertPicture, GreyBmpIsDitheredOnlyWhenAsked)
{
    const std::string grey =
        Save(Filled(224, 128, QColor(128, 128, 128), QImage::Format_RGB888), "grey.bmp");
    EXPECT_EQ(BlackShare({}, grey), 0.0);  // the exact-black rule: grey is white
    EXPECT_NEAR(BlackShare({"--dither", "floyd-steinberg"}, grey), 0.5, 0.03);
    EXPECT_EQ(BlackShare({"--threshold", "129"}, grey), 1.0);
    EXPECT_EQ(BlackShare({"--threshold", "128"}, grey), 0.0);
}

TEST_F(ConvertPicture, TakesPngJpegWebpAndTiff)
{
    // What the README promises on each system: a format missing there is a
    // failure, never a silent pass. WebP and TIFF are not in the Windows build.
#ifdef _WIN32
    const std::vector<std::string> promised = {"png", "jpg"};
#else
    const std::vector<std::string> promised = {"png", "jpg", "webp", "tif"};
#endif
    const QImage dark = Filled(300, 200, QColor(20, 20, 20), QImage::Format_RGB32);
    for (const std::string suffix : {"png", "jpg", "webp", "tif"}) {
        SCOPED_TRACE(suffix);
        const bool isPromised =
            std::find(promised.begin(), promised.end(), suffix) != promised.end();
        // The test writes its pictures with Qt's writers (plugins beyond PNG).
        if (!QImageWriter::supportedImageFormats().contains(QByteArray::fromStdString(suffix))) {
            if (isPromised)
                ADD_FAILURE() << "no writer here for a promised format";
            continue;
        }
        EXPECT_GT(BlackShare({"--fit", "stretch"}, Save(dark, "dark." + suffix)), 0.9);
    }
}

TEST_F(ConvertPicture, TransparentCountsAsWhite)
{
    const std::string clear =
        Save(Filled(112, 64, QColor(0, 0, 0, 0), QImage::Format_ARGB32), "clear.png");
    EXPECT_EQ(BlackShare({"--dither", "atkinson"}, clear), 0.0);
    EXPECT_EQ(BlackShare({"--dither", "atkinson", "--invert"}, clear), 1.0);
}

TEST_F(ConvertPicture, FitInsideLeavesTheRestWhite)
{
    // A black square never grows: 32 x 32 of the 112 x 64 page.
    const std::string square =
        Save(Filled(32, 32, QColor(0, 0, 0), QImage::Format_RGB32), "square.png");
    EXPECT_DOUBLE_EQ(BlackShare({"--fit", "inside"}, square), 32.0 * 32 / (112 * 64));
    EXPECT_EQ(BlackShare({"--fit", "fill"}, square), 1.0);
}

TEST_F(ConvertPicture, UnreadableInputFailsAndLeavesOutputAlone)
{
    std::ofstream(Path("junk.png")) << "not a picture";
    std::ofstream(Path("out.scr")) << "old";
    struct Case {
        std::string input, message;
    };
    for (const Case& c :
         {Case{Path("missing.png"), "Cannot open file " + Path("missing.png") + "."},
          Case{Path("junk.png"), "Cannot read picture " + Path("junk.png") +
                                     ": this is not a picture format Tamvero reads."}}) {
        std::ostringstream out, err;
        EXPECT_EQ(RunConvert({"--invert", "screen", c.input, Path("out.scr")}, out, err),
                  kConvertFailed);
        EXPECT_EQ(err.str(), c.message + "\n");
        std::ifstream in(Path("out.scr"));
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
    }
}

}  // namespace
