// tamvero-convert's picture options: how they are read, and what they do to
// pictures that the exact-black import cannot take (grey, colour, PNG,
// transparency). That the editor's panel gives the same bytes is checked by
// the panel's window test.
#include "ConvertCommand.h"
#include "PhoneFile.h"

#include "../Sanitizers.h"
#include "../ScratchFolder.h"
#include "../imageio/PngWriter.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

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
    EXPECT_EQ(got.linearLight, want.linearLight);
}

INSTANTIATE_TEST_SUITE_P(
    Options, PictureOptions,
    testing::Values(
        ParseCase{"InvertAloneGivesTheDefaults",
                  {"--invert"},
                  {Fit::Inside, DitherMethod::Auto, 0, 0, {}, true}},
        ParseCase{
            "Everything",
            {"--fit", "fill", "--dither", "atkinson", "--brightness", "-100", "--contrast=100"},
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
                  {Fit::Inside, DitherMethod::Auto, 0, 0, {}, false, 100}},
        ParseCase{
            "LinearLight",
            {"--linear-light", "--dither=floyd-steinberg"},
            {Fit::Inside, DitherMethod::FloydSteinberg, 0, 0, {}, false, kDefaultDetail, true}},
        ParseCase{"OrderedStretch",
                  {"--dither", "ordered", "--fit", "stretch"},
                  {Fit::Stretch, DitherMethod::Ordered, 0, 0, {}, false}}),
    [](const testing::TestParamInfo<ParseCase>& param) { return param.param.name; });

TEST(PictureOptions, ZoomAndOffsetAreReadAndChecked)
{
    const ParsedArgs parsed =
        ParseConvertArgs({"--zoom", "250", "--offset=-7,12", "screen", "in.jpg", "out"});
    ASSERT_TRUE(parsed.request) << parsed.error;
    EXPECT_TRUE(parsed.request->picture);  // they ask for Import picture
    EXPECT_EQ(parsed.request->zoomPercent, 250);
    EXPECT_EQ(parsed.request->offsetX, -7);
    EXPECT_EQ(parsed.request->offsetY, 12);
    for (const std::vector<std::string>& bad : {std::vector<std::string>{"--zoom", "9"},
                                                {"--zoom", "1601"},
                                                {"--zoom", "1e2"},
                                                {"--offset", "3"},
                                                {"--offset", "3,"},
                                                {"--offset", ",3"},
                                                {"--offset", "1,2,3"},
                                                {"--offset", "10001,0"}}) {
        std::vector<std::string> args = bad;
        args.insert(args.end(), {"screen", "in.jpg", "out"});
        EXPECT_FALSE(ParseConvertArgs(args).request) << bad[0] << " " << bad[1];
    }
}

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
               ("convert-picture-" + std::to_string(::getpid()) + "-" + scratch::TestName());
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

// The automatic method goes by what the picture is, on every page: a photo
// of low contrast is still a photo (the search), a logo saved as JPEG still
// a drawing (the threshold). A method the user names runs as named: best on
// the logo searches too. (The files: tests/data/photos/README.md.)
struct AutoCase {
    const char* name;
    const char* file;
    bool drawing;
};

class AutomaticMethod : public ConvertPicture, public testing::WithParamInterface<AutoCase> {};

TEST_P(AutomaticMethod, GoesByThePictureOnEveryPage)
{
    const std::string input = std::string(TAMVERO_PHOTO_DATA) + "/" + GetParam().file;
    for (const char* kind : {"screen", "picture-message", "operator-logo", "menu"}) {
        SCOPED_TRACE(kind);
        const auto page = [&](std::vector<std::string> args) {
            args.insert(args.end(), {kind, input, Path("out")});
            std::ostringstream out, err;
            EXPECT_EQ(RunConvert(args, out, err), kConvertOk) << err.str();
            std::ifstream file(Path("out"), std::ios::binary);
            return std::vector<char>(std::istreambuf_iterator<char>(file), {});
        };
        const std::vector<char> automatic = page({"--dither", "auto"});
        const std::vector<char> best = page({"--dither", "best"});
        const std::vector<char> threshold = page({"--dither", "threshold"});
        EXPECT_EQ(page({"--fit", "inside"}), automatic);  // the default
        EXPECT_NE(best, threshold);
        EXPECT_EQ(automatic, GetParam().drawing ? threshold : best);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, AutomaticMethod,
    testing::Values(AutoCase{"LowContrastPhoto", "low-contrast-dune.jpg", false},
                    AutoCase{"LogoAsJpeg", "logo.jpg", true}),
    [](const testing::TestParamInfo<AutoCase>& param) { return std::string(param.param.name); });

// A 224 x 64 picture, its left half black: where the black lands on the
// 112 x 64 page for each fit, zoom and offset, worked out by hand.
struct PlacementCase {
    const char* name;
    std::vector<std::string> options;
    int left, top, right, bottom;  // the black rectangle on the page, inclusive
};

// The wallpaper's pixels that differ from the case's black rectangle.
int PixelsOffTheRectangle(const PhoneFileContents& file, const PlacementCase& c)
{
    int wrong = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 112; ++x) {
            const bool black = x >= c.left && x <= c.right && y >= c.top && y <= c.bottom;
            wrong += (file.black[static_cast<std::size_t>(y * 112 + x)] != 0) != black;
        }
    return wrong;
}

class Placements : public ConvertPicture, public testing::WithParamInterface<PlacementCase> {};

TEST_P(Placements, PutTheBlackHalfWhereExpected)
{
    QImage half(224, 64, QImage::Format_RGB32);
    half.fill(Qt::white);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 112; ++x)
            half.setPixelColor(x, y, Qt::black);
    const std::string input = Save(half, "half.png");
    std::vector<std::string> args = GetParam().options;
    args.insert(args.end(), {"--threshold", "128", "screen", input, Path("out.scr")});
    std::ostringstream out, err;
    ASSERT_EQ(RunConvert(args, out, err), kConvertOk) << err.str();
    const PhoneFileContents file = ReadPhoneFile(Path("out.scr"));
    EXPECT_EQ(PixelsOffTheRectangle(file, GetParam()), 0);
}

INSTANTIATE_TEST_SUITE_P(
    ByHand, Placements,
    testing::Values(
        // Half size, 112 x 32 from row 16.
        PlacementCase{"Inside", {"--fit", "inside"}, 0, 16, 55, 47},
        // Full height: the middle 112 columns, from picture column 56.
        PlacementCase{"Fill", {"--fit", "fill"}, 0, 0, 55, 63},
        PlacementCase{"Stretch", {"--fit", "stretch"}, 0, 0, 55, 63},
        PlacementCase{"Actual", {"--fit", "actual"}, 0, 0, 111, 63},
        // Page column u shows picture column 56 + u - 10.
        PlacementCase{"FillMovedRight", {"--fit", "fill", "--offset", "10,0"}, 0, 0, 65, 63},
        // u shows 79 + u / 2: black up to u = 65.
        PlacementCase{"FillZoomedMoved",
                      {"--fit", "fill", "--zoom", "200", "--offset", "10,0"},
                      0,
                      0,
                      65,
                      63},
        // u shows u + 100, row v shows v - 10 (rows 0 to 9 off the picture).
        PlacementCase{
            "ActualMovedUpLeft", {"--fit", "actual", "--offset", "-100,10"}, 0, 10, 11, 63},
        // Half of Inside's size about the centre: columns 28 to 83, rows 24
        // to 39, the left half of it black.
        PlacementCase{"InsideHalved", {"--fit", "inside", "--zoom", "50"}, 28, 24, 55, 39}),
    [](const testing::TestParamInfo<PlacementCase>& param) { return param.param.name; });

// A 448 x 64 white picture with a black square at x 360 to 408, y 8 to 56,
// on the 112 x 64 page: "Fill" cuts 112 columns. Centred on the square
// (x 384) they are x 328 to 440, the square on page columns 32 to 79; cut
// evenly (x 168 to 280) the page is white.
class FocusPlacements : public ConvertPicture, public testing::WithParamInterface<PlacementCase> {};

TEST_P(FocusPlacements, PutTheSquareWhereExpected)
{
    QImage picture(448, 64, QImage::Format_RGB32);
    picture.fill(Qt::white);
    for (int y = 8; y < 56; ++y)
        for (int x = 360; x < 408; ++x)
            picture.setPixelColor(x, y, Qt::black);
    const std::string input = Save(picture, "square.png");
    std::vector<std::string> args = GetParam().options;
    args.insert(args.end(),
                {"--fit", "fill", "--threshold", "128", "screen", input, Path("out.scr")});
    std::ostringstream out, err;
    ASSERT_EQ(RunConvert(args, out, err), kConvertOk) << err.str();
    const PhoneFileContents file = ReadPhoneFile(Path("out.scr"));
    EXPECT_EQ(PixelsOffTheRectangle(file, GetParam()), 0);
}

INSTANTIATE_TEST_SUITE_P(
    ByHand, FocusPlacements,
    testing::Values(
        PlacementCase{"Auto", {}, 32, 8, 79, 55},
        PlacementCase{"AutoNamed", {"--focus", "auto"}, 32, 8, 79, 55},
        // An empty rectangle: no black at all.
        PlacementCase{"Centre", {"--focus=centre"}, 1, 1, 0, 0},
        // The move is from the chosen place: x 338 + u.
        PlacementCase{"AutoMovedLeft", {"--offset", "-10,0"}, 22, 8, 69, 55},
        // From the even cut: x 268 + u, the square from column 92.
        PlacementCase{
            "CentreMovedLeft", {"--focus", "centre", "--offset", "-100,0"}, 92, 8, 111, 55},
        // Doubled about the chosen place: x 356 + u / 2, y 16 + v / 2.
        PlacementCase{"AutoZoomed", {"--zoom", "200"}, 8, 0, 103, 63}),
    [](const testing::TestParamInfo<PlacementCase>& param) { return param.param.name; });

TEST(PictureOptions, FocusIsAutoOrCentre)
{
    const auto parse = [](std::vector<std::string> args) {
        args.insert(args.end(), {"screen", "in.png", "out"});
        return ParseConvertArgs(args);
    };
    ASSERT_TRUE(parse({}).request);
    EXPECT_TRUE(parse({}).request->autoFocus);
    ASSERT_TRUE(parse({"--focus", "centre"}).request);
    EXPECT_FALSE(parse({"--focus", "centre"}).request->autoFocus);
    EXPECT_TRUE(parse({"--focus", "centre"}).request->picture);  // it asks for Import picture
    for (const char* bad : {"center", "middle", ""}) {
        const ParsedArgs parsed = parse({"--focus", bad});
        EXPECT_FALSE(parsed.request) << bad;
        EXPECT_EQ(parsed.error, std::string("--focus takes auto or centre, not \"") + bad + "\"");
    }
}

TEST_F(ConvertPicture, PhotoWithoutOptionsTakesTheDefaults)
{
    // Before, a JPEG without picture options was an unknown extension; by
    // the exact-black rule this grey would be all white. Fit inside: 96 x 64
    // of the page, dark grey, dithered by the default method, and nothing
    // beside it.
    const std::string dark =
        Save(Filled(300, 200, QColor(20, 20, 20), QImage::Format_RGB32), "dark.jpg");
    const double share = BlackShare({}, dark);
    EXPECT_GT(share, 0.7);
    EXPECT_LE(share, 96.0 / 112);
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

#ifndef _WIN32
struct CommandResult {
    int status;  // as waitpid gives it; -1 when the shell could not start
    std::string output;
};

// Runs `command` in the shell and returns what it wrote to standard output.
CommandResult RunCommand(const std::string& command)
{
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return {-1, "popen failed"};
    std::string output;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    return {::pclose(pipe), output};
}

// The converter starts without Qt or its ICU, and without any picture
// decoder's library: its whole list of libraries.
TEST(ConvertProgram, LinksNoQtAndNoDecoderLibrary)
{
    const auto [status, libraries] = RunCommand("ldd '" TAMVERO_CONVERT_EXE "'");
    ASSERT_EQ(status, 0) << libraries;
    EXPECT_NE(libraries.find("libc.so"), std::string::npos) << libraries;
    std::vector<const char*> absent = {"libQt", "libicu", "tamvero"};
#ifdef TAMVERO_TEST_DECODER_MODULE
    absent.insert(absent.end(), {"libpng", "libjpeg", "libgif", "libwebp", "libtiff"});
#endif
    for (const char* name : absent)
        EXPECT_EQ(libraries.find(name), std::string::npos) << name << " in\n" << libraries;
}

#ifdef TAMVERO_TEST_DECODER_MODULE

// The libraries a conversion really maps, as the dynamic loader reports
// them (LD_DEBUG=files names each file it opens, at start or by dlopen).
// A BMP, by the exact-black rule or dithered by our own reader, a black and
// white PNG read exactly (the phone-logo reader on zlib) and a phone file
// map none of the decoders; a PNG of greys or through Import picture's
// options, or a JPEG, maps the decoder module,
// which brings all the decoders' libraries, and still converts.
TEST_F(ConvertPicture, MapsTheDecodersOnlyForTheirPictures)
{
    const QImage dark = Filled(300, 200, QColor(20, 20, 20), QImage::Format_RGB888);
    Save(dark, "dark.bmp");
    Save(dark, "dark.png");
    Save(dark, "dark.jpg");
    Save(Filled(300, 200, QColor(0, 0, 0), QImage::Format_RGB888), "ink.png");
    {
        std::ostringstream out, err;
        ASSERT_EQ(RunConvert({"screen", Path("dark.bmp"), Path("phone.scr")}, out, err), kConvertOk)
            << err.str();
    }
    const std::vector<std::string> decoders = {
        "libtamvero-decoders", "libpng", "libjpeg", "libgif", "libwebp", "libtiff"};
    struct Case {
        std::vector<std::string> args;
        bool mapped;  // all of `decoders`, or none
    };
    for (const Case& c : {
             Case{{"screen", "dark.bmp", "out.scr"}, false},
             Case{{"--dither", "floyd-steinberg", "screen", "dark.bmp", "out.scr"}, false},
             Case{{"screen", "phone.scr", "out.bmp"}, false},
             Case{{"screen", "ink.png", "out.scr"}, false},
             // Greys take the panel's defaults, as a dropped PNG does.
             Case{{"screen", "dark.png", "out.scr"}, true},
             Case{{"--fit", "stretch", "screen", "dark.png", "out.scr"}, true},
             Case{{"screen", "dark.jpg", "out.scr"}, true},
         }) {
        std::string line;
        for (const std::string& arg : c.args)
            line += arg + " ";
        SCOPED_TRACE(line);
        const std::string log = Path("loader.log");
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::alarm(30);
            if (::chdir(dir_.c_str()) != 0)
                ::_exit(126);
            std::FILE* sink = std::freopen(log.c_str(), "w", stderr);
            if (!sink)
                ::_exit(126);
            std::vector<char*> argv = {const_cast<char*>(TAMVERO_CONVERT_EXE)};
            for (const std::string& arg : c.args)
                argv.push_back(const_cast<char*>(arg.c_str()));
            argv.push_back(nullptr);
            ::setenv("LD_DEBUG", "files", 1);
            ::execv(TAMVERO_CONVERT_EXE, argv.data());
            ::_exit(127);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        std::ifstream in(log);
        const std::string loaded(std::istreambuf_iterator<char>(in), {});
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << loaded;
        ASSERT_NE(loaded.find("libc.so"), std::string::npos) << "no loader log:\n" << loaded;
        for (const std::string& name : decoders)
            EXPECT_EQ(loaded.find("file=" + name) != std::string::npos ||
                          loaded.find("/" + name) != std::string::npos,
                      c.mapped)
                << name << " in\n"
                << loaded;
        EXPECT_TRUE(fs::exists(dir_ / "out.scr") || fs::exists(dir_ / "out.bmp"));
        fs::remove(dir_ / "out.scr");
        fs::remove(dir_ / "out.bmp");
    }
}
#endif

// The program itself (its own C++ runtime on one side of the decoder
// module's seam, the system's on the other) words a decoder's verdict as
// the editor does: cut files of each library's format.
TEST_F(ConvertPicture, TheProgramReportsWhatTheDecodersFind)
{
    const QImage noise = [] {
        QImage image(200, 150, QImage::Format_RGB888);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixelColor(x, y, QColor((x * 37 + y * 11) % 256, (x * y) % 256, y));
        return image;
    }();
    for (const std::string suffix : {"png", "jpg", "gif", "tif"}) {
        SCOPED_TRACE(suffix);
        if (!QImageWriter::supportedImageFormats().contains(QByteArray::fromStdString(suffix)))
            continue;
        const std::string whole = Save(noise, "whole." + suffix);
        const std::string cut = Path("cut." + suffix);
        fs::copy_file(whole, cut);
        fs::resize_file(cut, fs::file_size(whole) / 2);
        struct Case {
            std::string input;
            int status;
            std::string output;
        };
        for (const Case& c :
             {Case{whole, 0, ""},
              Case{cut, 1, "Cannot read picture " + cut + ": the file is cut short.\n"}}) {
            const std::string command = "'" TAMVERO_CONVERT_EXE
                                        "' --dither floyd-steinberg screen '" +
                                        c.input + "' '" + Path("out.scr") + "' 2>&1";
            const auto [status, output] = RunCommand(command);
            ASSERT_TRUE(WIFEXITED(status)) << output;
            EXPECT_EQ(WEXITSTATUS(status), c.status) << output;
            EXPECT_EQ(output, c.output);
        }
    }
}

// A progressive JPEG whose successive approximation is never refined
// (cjpeg -scans "0: 0 0 0 1; 0: 1 63 0 1;"), which libjpeg decodes with
// block smoothing: the program converts it at every fit as it converts
// djpeg's decode of it (read by QtGui, written as a BMP).
TEST_F(ConvertPicture, UnrefinedProgressiveJpegAsItsDecode)
{
    const std::string jpeg = std::string(TAMVERO_CODEC_DATA) + "/unrefined.jpg";
    const QImage decoded(
        QString::fromStdString(std::string(TAMVERO_CODEC_DATA) + "/unrefined.pgm"));
    ASSERT_FALSE(decoded.isNull());
    const std::string bmp = Save(decoded, "decoded.bmp");
    for (const std::string fit : {"inside", "fill", "actual"}) {
        SCOPED_TRACE(fit);
        std::string pages[2];
        for (int i = 0; i < 2; ++i) {
            const std::string out = Path("out" + std::to_string(i) + ".scr");
            const auto [status, output] =
                RunCommand("'" TAMVERO_CONVERT_EXE "' --fit " + fit + " screen '" +
                           (i == 0 ? jpeg : bmp) + "' '" + out + "' 2>&1");
            ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
            ASSERT_EQ(WEXITSTATUS(status), 0) << output;
            std::ifstream in(out, std::ios::binary);
            pages[i].assign(std::istreambuf_iterator<char>(in), {});
        }
        EXPECT_FALSE(pages[0].empty());
        EXPECT_EQ(pages[0], pages[1]);
    }
}

#ifdef TAMVERO_TEST_DECODER_MODULE
// A converter whose decoder module is not where it looks (here a copy of
// the program alone in a folder) still converts a BMP, lists only BMP among
// the pictures it reads, and says why a JPEG cannot be read.
TEST_F(ConvertPicture, WithoutTheDecoderModuleSaysSo)
{
    const std::string program = Path("tamvero-convert");
    fs::copy_file(TAMVERO_CONVERT_EXE, program);
    const QImage dark = Filled(300, 200, QColor(20, 20, 20), QImage::Format_RGB888);
    const std::string bmp = Save(dark, "dark.bmp"), jpeg = Save(dark, "dark.jpg");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::vector<std::string> output;  // parts of standard output or error
    };
    // The installed place, from the program's folder: its parent's lib
    // folder (the library folder's name depends on the installation prefix).
    const std::string missing = "Cannot read picture " + jpeg +
                                ": the picture decoders cannot be loaded (" +
                                dir_.parent_path().string() + "/lib";
    for (const Case& c : {
             Case{{"--help"}, 0, {"               content: BMP\n"}},
             Case{{"screen", bmp, Path("out.scr")}, 0, {}},
             Case{{"--fit", "stretch", "screen", bmp, Path("out.scr")}, 0, {}},
             Case{{"screen", jpeg, Path("out.scr")},
                  1,
                  {missing, "/tamvero/libtamvero-decoders.so: cannot open shared object file: "
                            "No such file or directory)\n"}},
         }) {
        SCOPED_TRACE(c.args.back());
        std::string command = "'" + program + "'";
        for (const std::string& arg : c.args)
            command += " '" + arg + "'";
        const auto [status, output] = RunCommand(command + " 2>&1");
        ASSERT_TRUE(WIFEXITED(status)) << output;
        EXPECT_EQ(WEXITSTATUS(status), c.status) << output;
        for (const std::string& part : c.output)
            EXPECT_NE(output.find(part), std::string::npos) << part << " in\n" << output;
    }
}

// A module beside the program that the loader must not map: each is
// refused with the reason before the dynamic loader runs anything of it (a
// file cut short killed the converter with SIGBUS), and a faithful copy is
// taken. The real module is copied from the build, beside the converter.
TEST_F(ConvertPicture, AModuleNotToTrustIsRefusedWithItsReason)
{
    const fs::path real = fs::path(TAMVERO_CONVERT_EXE).parent_path() / "libtamvero-decoders.so";
    ASSERT_TRUE(fs::exists(real));
    const QImage dark = Filled(30, 20, QColor(20, 20, 20), QImage::Format_RGB888);
    const std::string jpeg = Save(dark, "dark.jpg");
    struct Case {
        const char* name;
        std::function<void(const fs::path& module)> make;  // the module, in its folder
        std::string reason;  // "" when it converts; else after "MODULE: " or "FOLDER: "
        bool ofFolder = false;
    };
    const auto copy = [&real](const fs::path& module) {
        fs::copy_file(real, module);
        fs::permissions(module, fs::perms(0755));
    };
    std::vector<Case> cases = {
        {"faithful", copy, ""},
        {"cut",
         [&](const fs::path& m) {
             copy(m);
             fs::resize_file(m, 20000);
         },
         "the file is cut short"},
        {"short header",
         [&](const fs::path& m) {
             copy(m);
             fs::resize_file(m, 40);
         },
         "the file is cut short"},
        {"text", [](const fs::path& m) { std::ofstream(m) << "not a library\n"; },
         "not a shared library for this program"},
        // Position-independent, so of the shared libraries' ELF type, but
        // without the module's entry.
        {"no entry", [](const fs::path& m) { fs::copy_file(TAMVERO_CONVERT_EXE, m); },
         "not the decoders of this version of Tamvero"},
        {"writable by others",
         [&](const fs::path& m) {
             copy(m);
             fs::permissions(m, fs::perms(0757));
         },
         "writable by others"},
        {"folder writable by others",
         [&](const fs::path& m) {
             copy(m);
             fs::permissions(m.parent_path(), fs::perms(0777));
         },
         "writable by others", true},
    };
    const auto fake = [](const char* built) {
        return [built](const fs::path& m) {
            fs::copy_file(built, m);
            fs::permissions(m, fs::perms(0755));
        };
    };
    cases.push_back({"another version", fake(TAMVERO_FAKE_MODULE_1),
                     "not the decoders of this version of Tamvero"});
    cases.push_back({"another table", fake(TAMVERO_FAKE_MODULE_2),
                     "not the decoders of this version of Tamvero"});
    if (::geteuid() == 0)
        cases.push_back({"foreign owner",
                         [&](const fs::path& m) {
                             copy(m);
                             ASSERT_EQ(::chown(m.c_str(), 12345, 12345), 0);
                         },
                         "owned by neither root nor the program's owner"});
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = dir_ / ("bin" + std::to_string(n++));
        fs::create_directory(folder);
        fs::permissions(folder, fs::perms(0755));
        const fs::path program = folder / "tamvero-convert";
        fs::copy_file(TAMVERO_CONVERT_EXE, program);
        const fs::path module = folder / "libtamvero-decoders.so";
        c.make(module);
        const auto [status, output] = RunCommand("'" + program.string() + "' screen '" + jpeg +
                                                 "' '" + Path("out.scr") + "' 2>&1");
        fs::permissions(folder, fs::perms(0755));
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << output;
        if (c.reason.empty()) {
            EXPECT_EQ(WEXITSTATUS(status), 0) << output;
            continue;
        }
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_EQ(output,
                  "Cannot read picture " + jpeg + ": the picture decoders cannot be loaded (" +
                      (c.ofFolder ? folder.string() : module.string()) + ": " + c.reason + ")\n");
    }
}

// A decoder of the module that runs out of memory (kDecodeNoMemory) is the
// program's out-of-memory failure, not a damaged file.
TEST_F(ConvertPicture, ADecoderOutOfMemorySaysSo)
{
    const fs::path folder = dir_ / "bin";
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms(0755));
    const fs::path program = folder / "tamvero-convert";
    fs::copy_file(TAMVERO_CONVERT_EXE, program);
    fs::copy_file(TAMVERO_FAKE_MODULE_3, folder / "libtamvero-decoders.so");
    fs::permissions(folder / "libtamvero-decoders.so", fs::perms(0755));
    const std::string jpeg =
        Save(Filled(30, 20, QColor(20, 20, 20), QImage::Format_RGB888), "dark.jpg");
    const auto [status, output] = RunCommand("'" + program.string() + "' screen '" + jpeg + "' '" +
                                             Path("out.scr") + "' 2>&1");
    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(output, "tamvero-convert: Not enough memory to convert the picture.\n");
    EXPECT_FALSE(fs::exists(Path("out.scr")));
}
#endif

// A 15000 x 15000 black PNG (225 MB of pixels, written here a row at a time
// through zlib) converts in a child limited to 128 MB of address space:
// no full-size copy can exist.
TEST_F(ConvertPicture, HugePngFitsInBoundedMemory)
{
    constexpr std::uint32_t kSide = 15000;
    const std::string input = Path("huge.png");
    ASSERT_TRUE(pngtest::WriteFlatGrey(input, kSide, 0, 1));  // black
    const std::string output = Path("huge.scr");
    const pid_t pid = ::fork();
    if (pid == 0) {
        // AddressSanitizer reserves terabytes of address space for its
        // shadow: there the conversion runs without the limit.
#ifndef TAMVERO_TEST_ASAN
        const rlimit limit{128u << 20, 128u << 20};
        ::setrlimit(RLIMIT_AS, &limit);
#endif
        ::alarm(60);
        ::execl(TAMVERO_CONVERT_EXE, TAMVERO_CONVERT_EXE, "--fit", "inside", "screen",
                input.c_str(), output.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    // A 64 x 64 black square in the middle of the 112 x 64 page.
    const PhoneFileContents file = ReadPhoneFile(output);
    int black = 0, outside = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 112; ++x) {
            const bool isBlack = file.black[static_cast<std::size_t>(y * 112 + x)] != 0;
            black += isBlack;
            outside += isBlack && (x < 24 || x >= 88);
        }
    EXPECT_EQ(black, 64 * 64);
    EXPECT_EQ(outside, 0);
}
#endif

}  // namespace
