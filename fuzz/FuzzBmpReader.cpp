// libFuzzer target for the BMP reader. Each input is decoded for the four
// areas the editor asks for; besides the sanitizers' checks it holds the
// reader to what its callers rely on:
//  - the only failure is a PictureError with one of the reader's messages
//    (anything else escapes and libFuzzer reports it);
//  - the area has the size asked for, and nothing outside the picture is black;
//  - the three smaller areas lie inside 112 x 64, so when that one decodes
//    they decode too, to its top-left corner, and with the same picture size.

#include "BmpReader.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string_view>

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

std::optional<tamvero::BmpArea> Decode(std::span<const std::uint8_t> bytes, Size area)
{
    try {
        return tamvero::DecodeBmpArea(bytes, area.width, area.height);
    } catch (const tamvero::PictureError& error) {
        // A file name is never involved, so the extension and open messages
        // cannot occur here.
        const std::string_view message = error.what();
        if (message != "Stream read error" && message != "Bitmap image is not valid") {
            std::fprintf(stderr, "unexpected message: \"%s\"\n", error.what());
            Fail("message is not one of the reader's", area);
        }
        return std::nullopt;
    }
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
        results[i] = Decode(bytes, kAreas[i]);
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
