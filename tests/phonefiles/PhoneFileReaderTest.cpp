/*
 * Checks the way back from saved bytes to a picture. DecodePhoneFile works on bytes in memory and
 * gives an empty result when they fit none of the four layouts; ReadPhoneFile takes a file name
 * and throws an IoError whose text names the file. Valid input comes from PackPhoneFile, and most
 * refused input is such a file with one byte or its length altered. The POSIX part adds names that
 * lead to something other than a regular file, read in a child process because a wrong read there
 * could wait for ever.
 */
#include "IoError.h"
#include "PhoneFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <cctype>
#include <random>
#include <unistd.h>
#ifndef _WIN32
#include "../ChildProcess.h"

#include <fcntl.h>
#include <sys/stat.h>
#endif

using namespace tamvero;
namespace fs = std::filesystem;

namespace {

using K = DocumentKind;

// Makes a copy that no longer depends on the document the bytes came from, which Blank needs
// because its document ends with the call.
std::vector<std::uint8_t> Bytes(std::span<const std::uint8_t> s) { return {s.begin(), s.end()}; }

class RoundTripTest : public ::testing::TestWithParam<K> {};

// Random pictures, frame counts included: reading a saved file and packing it
// again must give the same bytes, and the same pixels.
TEST_P(RoundTripTest, ReadingAndSavingAgainGivesTheSameBytes)
{
    // The seed depends on the kind alone, so a failing picture comes back on the next run. The
    // standard fixes the output of mt19937, and plain remainders keep the pictures the same with
    // each library.
    std::mt19937 random(static_cast<std::uint32_t>(KindIndex(GetParam()) + 1));
    for (int round = 0; round < 20; ++round) {
        PhoneDocument original(GetParam());
        for (int y = 0; y < original.height(); ++y)
            for (int x = 0; x < original.width(); ++x)
                original.SetPixel(x, y, random() % 3 == 0 ? Colour::Black : Colour::White);
        const int frames = static_cast<int>(random() % 256);
        const auto saved = Bytes(PackPhoneFile(original, frames));

        const auto contents = DecodePhoneFile(saved);
        // Must stop the test here, as the lines below dereference the result.
        ASSERT_TRUE(contents);
        EXPECT_EQ(contents->kind, GetParam());
        EXPECT_EQ(contents->black, Bytes(original.Pixels()));
        // Messages and logos have no place for a frame count: the one passed to the packer is
        // dropped and reading gives 0. Packing again with that 0 must still produce the same
        // bytes.
        const bool hasFrames = GetParam() == K::Screen || GetParam() == K::Menu;
        EXPECT_EQ(contents->frameCount, hasFrames ? frames : 0);

        PhoneDocument reopened(contents->kind);
        reopened.AssignPixels(contents->black);
        EXPECT_EQ(Bytes(PackPhoneFile(reopened, contents->frameCount)), saved);
    }
}

INSTANTIATE_TEST_SUITE_P(AllKinds, RoundTripTest, ::testing::ValuesIn(kAllKinds),
                         [](const auto& param) { return std::string(KindName(param.param)); });

std::vector<std::uint8_t> Blank(K kind, int frames = 19)
{
    PhoneDocument document(kind);
    return Bytes(PackPhoneFile(document, frames));
}

// Works on its own copy. at() throws for an offset past the end, so a mistyped case cannot quietly
// write outside the file.
std::vector<std::uint8_t> With(std::vector<std::uint8_t> bytes, std::size_t offset,
                               std::uint8_t value)
{
    bytes.at(offset) = value;
    return bytes;
}

// Cuts the end off or pads it with zeros. The header stays as it was, so the length is what makes
// a message or logo wrong.
std::vector<std::uint8_t> Resized(std::vector<std::uint8_t> bytes, std::size_t size)
{
    bytes.resize(size, 0);
    return bytes;
}

// The description also becomes the test's name, so two cases must not share one.
struct RefusalCase {
    const char* what;
    std::vector<std::uint8_t> bytes;
};

class RefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RefusalTest, IsNoneOfTheFourLayouts) { EXPECT_FALSE(DecodePhoneFile(GetParam().bytes)); }

// Most cases spoil one thing in a file that would otherwise be accepted, so each check is tested
// alone. The menu stretched to 901 bytes has a screen's length and zero final byte, but still
// begins with 0x5A where a screen has 0x70.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusalTest,
    ::testing::Values(RefusalCase{"empty", {}},
                      RefusalCase{"message one byte short", Resized(Blank(K::PictureMessage), 262)},
                      RefusalCase{"message one byte long", Resized(Blank(K::PictureMessage), 264)},
                      RefusalCase{"message version", With(Blank(K::PictureMessage), 0, 0x31)},
                      RefusalCase{"message bitmap length", With(Blank(K::PictureMessage), 6, 0x01)},
                      RefusalCase{"message depth", With(Blank(K::PictureMessage), 10, 0x02)},
                      RefusalCase{"logo height", With(Blank(K::OperatorLogo), 2, 0x0F)},
                      RefusalCase{"logo one byte long", Resized(Blank(K::OperatorLogo), 131)},
                      RefusalCase{"screen fixed byte", With(Blank(K::Screen), 3, 0x81)},
                      RefusalCase{"screen final byte", With(Blank(K::Screen), 900, 0x01)},
                      RefusalCase{"screen width", With(Blank(K::Screen), 0, 0x71)},
                      RefusalCase{"menu fixed byte", With(Blank(K::Menu), 4, 0x00)},
                      RefusalCase{"menu as long as a screen", Resized(Blank(K::Menu), 901)},
                      RefusalCase{"a BMP",
                                  {'B', 'M', 0x3E, 0, 0, 0, 0, 0, 0, 0, 0x3E, 0, 0, 0, 40, 0}}),
    [](const auto& param) {
        // GoogleTest accepts only letters, digits and underscores in these names, so "menu fixed
        // byte" becomes menu_fixed_byte.
        std::string name = param.param.what;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST(PhoneFileReaderTest, AnyFrameCountIsAccepted)
{
    // Both ends of the byte's range and their neighbours: a count is data, not part of what
    // identifies a layout, so even 0 must be read.
    for (int frames : {0, 1, 254, 255}) {
        EXPECT_EQ(DecodePhoneFile(Blank(K::Screen, frames))->frameCount, frames);
        EXPECT_EQ(DecodePhoneFile(Blank(K::Menu, frames))->frameCount, frames);
    }
}

// Gives the words of the refusal, or an empty string when the read succeeds. The empty string
// matches none of the expected texts, so an unexpected success fails the comparison. Exceptions
// other than IoError pass through.
std::string ReadMessage(const std::string& name)
{
    try {
        ReadPhoneFile(name);
    } catch (const IoError& e) {
        return e.what();
    }
    return "";
}

TEST(PhoneFileReaderTest, FilesAreReadOrRefusedByName)
{
    const fs::path folder =
        fs::temp_directory_path() / ("tamvero-reader-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path logo = folder / "logo.otb";
    PhoneDocument document(K::OperatorLogo);
    // The last pixel of the logo, so that the file read back is not blank.
    document.SetPixel(71, 13, Colour::Black);
    WritePhoneFile(document, logo.string(), 0);
    const auto contents = ReadPhoneFile(logo.string());
    EXPECT_EQ(contents.kind, K::OperatorLogo);
    EXPECT_EQ(contents.black, Bytes(document.Pixels()));

    const fs::path text = folder / "notes.txt";
    // Longer than the largest layout, 901 bytes, and with a wrong header as well.
    std::ofstream(text) << std::string(5000, 'x');
    EXPECT_EQ(ReadMessage(text.string()),
              text.string() + " is not a picture message, operator logo, screen or menu file");
    EXPECT_EQ(ReadMessage((folder / "missing").string()),
              "Cannot open file " + (folder / "missing").string());
    // On POSIX a folder can be opened for reading and fails only at the first read, yet the user
    // must see the same words as for a missing file.
    EXPECT_EQ(ReadMessage(folder.string()), "Cannot open file " + folder.string());
    fs::remove_all(folder);
}

#ifndef _WIN32
// A FIFO or a device is refused like a file that cannot be opened. Each read
// runs in a child process with a time limit, so one that blocks fails here
// instead of hanging the run.
TEST(PhoneFileReaderTest, NoRegularFileIsRefusedWithoutBlocking)
{
    const fs::path folder =
        fs::temp_directory_path() / ("tamvero-reader-special-" + std::to_string(::getpid()));
    // A FIFO left under this name would make mkfifo fail.
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path fifo = folder / "logo.otb";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Nobody has the FIFO open for writing, so an ordinary open for reading would wait here.
    EXPECT_EQ(childtest::InChild([&] { return ReadMessage(fifo.string()); }),
              "Cannot open file " + fifo.string());

    // A writer's bytes, here a whole operator logo, stay in the FIFO.
    const int writer = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    // This descriptor holds both ends of the FIFO, so opening it did not wait for a partner, and
    // the bytes written next stay queued while it is open.
    ASSERT_GE(writer, 0);
    const std::vector<std::uint8_t> logo = Blank(K::OperatorLogo);
    ASSERT_EQ(::write(writer, logo.data(), logo.size()), static_cast<ssize_t>(logo.size()));
    EXPECT_EQ(childtest::InChild([&] { return ReadMessage(fifo.string()); }),
              "Cannot open file " + fifo.string());
    // Had the child taken bytes, this read would return fewer or fail at once, since the
    // descriptor does not block.
    std::vector<std::uint8_t> left(logo.size());
    EXPECT_EQ(::read(writer, left.data(), left.size()), static_cast<ssize_t>(logo.size()));
    EXPECT_EQ(left, logo);
    ::close(writer);

    const fs::path device = folder / "screen.scr";
    // The link has an ordinary name, so the refusal must judge what it leads to. Reading /dev/zero
    // to its end would never finish.
    fs::create_symlink("/dev/zero", device);
    EXPECT_EQ(childtest::InChild([&] { return ReadMessage(device.string()); }),
              "Cannot open file " + device.string());
    fs::remove_all(folder);
}
#endif

}  // namespace
