// libFuzzer target for the BMP reader. Each input is decoded for the four
// areas the editor asks for, and read once more as a file through the entry
// point that Import uses; besides the sanitizers' checks it holds the reader
// to what its callers rely on:
//  - the only failure is a PictureError with one of the reader's messages
//    (anything else escapes and libFuzzer reports it);
//  - the area has the size asked for, and nothing outside the picture is black;
//  - the three smaller areas lie inside 112 x 64, so when that one decodes
//    they decode too, to its top-left corner, and with the same picture size;
//  - the file gives what its bytes give in memory: the same message, or the
//    same picture.

#include "BmpReader.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <unistd.h>

namespace {

struct Size {
    int width;
    int height;
};

// Picture message, operator logo, menu, then the screen that holds them all.
constexpr std::array<Size, 4> kAreas{{{72, 28}, {72, 14}, {90, 40}, {112, 64}}};
constexpr std::size_t kLargest = kAreas.size() - 1;

[[noreturn]] void Fail(const char* what, Size area)
{
    std::fprintf(stderr, "BMP reader fault (area %d x %d): %s\n", area.width, area.height, what);
    std::abort();
}

// A picture, or the message of a failed load.
struct Outcome {
    std::optional<tamvero::BmpArea> area;
    std::string message;
};

template <typename Load>
Outcome Run(Size area, Load load)
{
    try {
        return {load(), {}};
    } catch (const tamvero::PictureError& error) {
        // The file always exists and has the .bmp extension, so the
        // extension and open messages cannot occur.
        const std::string_view message = error.what();
        if (message != "Stream read error" && message != "Bitmap image is not valid") {
            std::fprintf(stderr, "unexpected message: \"%s\"\n", error.what());
            Fail("message is not one of the reader's", area);
        }
        return {std::nullopt, error.what()};
    }
}

Outcome Decode(std::span<const std::uint8_t> bytes, Size area)
{
    return Run(area, [&] { return tamvero::DecodeBmpArea(bytes, area.width, area.height); });
}

// The file the inputs are written to, one per fuzzing process, removed at exit.
class ScratchFile {
public:
    ScratchFile()
    {
        const char* folder = std::getenv("TMPDIR");
        name_ = std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") +
                "/tamvero-fuzz-" + std::to_string(::getpid()) + ".bmp";
    }
    ~ScratchFile() { std::remove(name_.c_str()); }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    const std::string& Write(std::span<const std::uint8_t> bytes) const
    {
        std::FILE* file = std::fopen(name_.c_str(), "wb");
        const bool written =
            file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        if (file == nullptr || std::fclose(file) != 0 || !written) {
            std::perror(name_.c_str());
            std::abort();
        }
        return name_;
    }

private:
    std::string name_;
};

// The file entry point on the same bytes must agree with the memory one.
void CheckFileAgrees(std::span<const std::uint8_t> bytes, const Outcome& fromMemory, Size area)
{
    static const ScratchFile scratch;
    const std::string& name = scratch.Write(bytes);
    const Outcome fromFile =
        Run(area, [&] { return tamvero::ReadBmpArea(name, area.width, area.height); });
    if (fromFile.message != fromMemory.message)
        Fail("the file's message differs from its bytes' in memory", area);
    if (fromFile.area && (fromFile.area->black != fromMemory.area->black ||
                          fromFile.area->pictureWidth != fromMemory.area->pictureWidth ||
                          fromFile.area->pictureHeight != fromMemory.area->pictureHeight))
        Fail("the file's picture differs from its bytes' in memory", area);
}

void CheckShape(const tamvero::BmpArea& result, Size area)
{
    if (result.width != area.width || result.height != area.height)
        Fail("area size differs from the one asked for", area);
    if (result.black.size() !=
        static_cast<std::size_t>(area.width) * static_cast<std::size_t>(area.height))
        Fail("black has the wrong number of entries", area);
    if (result.pictureWidth < 0 || result.pictureHeight < 0)
        Fail("negative picture size", area);
    for (int y = 0; y < area.height; ++y) {
        for (int x = 0; x < area.width; ++x) {
            if ((x >= result.pictureWidth || y >= result.pictureHeight) && result.IsBlack(x, y))
                Fail("a position outside the picture is black", area);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);

    std::array<std::optional<tamvero::BmpArea>, kAreas.size()> results;
    for (std::size_t i = 0; i < kAreas.size(); ++i) {
        Outcome outcome = Decode(bytes, kAreas[i]);
        if (i == kLargest)
            CheckFileAgrees(bytes, outcome, kAreas[i]);
        results[i] = std::move(outcome.area);
        if (results[i])
            CheckShape(*results[i], kAreas[i]);
    }

    if (size == 0 && (!results[kLargest] || results[kLargest]->pictureWidth != 0 ||
                      results[kLargest]->pictureHeight != 0))
        Fail("an empty file is not a picture of 0 x 0 pixels", kAreas[kLargest]);

    const auto& largest = results[kLargest];
    if (!largest)
        return 0;
    for (std::size_t i = 0; i < kLargest; ++i) {
        const Size area = kAreas[i];
        if (!results[i])
            Fail("fails although the larger 112 x 64 area decodes", area);
        const tamvero::BmpArea& small = *results[i];
        if (small.pictureWidth != largest->pictureWidth ||
            small.pictureHeight != largest->pictureHeight)
            Fail("picture size depends on the area asked for", area);
        for (int y = 0; y < area.height; ++y) {
            for (int x = 0; x < area.width; ++x) {
                if (small.IsBlack(x, y) != largest->IsBlack(x, y))
                    Fail("pixel differs from the same pixel of the 112 x 64 area", area);
            }
        }
    }
    return 0;
}
