// What the reducing sink holds is bounded by its cell grid: while the rows
// arrive, each cell's sums; while it hands the cells over, their light and
// chroma and what the drawing-or-photo verdict sorts. Counted by this
// program's own operator new, so it runs alone.
#include "ReducedPicture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <ostream>
#include <random>
#include <vector>

namespace {

std::atomic<std::size_t> inUse{0};
std::atomic<std::size_t> peak{0};

// Each block carries its size in front of it, 16 bytes keeping the
// alignment operator new promises.
constexpr std::size_t kHeader = 16;

void* Allocate(std::size_t size)
{
    auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
    if (block == nullptr)
        return nullptr;
    std::memcpy(block, &size, sizeof size);
    const std::size_t now = inUse.fetch_add(size) + size;
    std::size_t high = peak.load();
    while (now > high && !peak.compare_exchange_weak(high, now)) {
    }
    return block + kHeader;
}

void Release(void* p)
{
    if (p == nullptr)
        return;
    auto* block = static_cast<unsigned char*>(p) - kHeader;
    std::size_t size = 0;
    std::memcpy(&size, block, sizeof size);
    inUse.fetch_sub(size);
    std::free(block);
}

}  // namespace

void* operator new(std::size_t size)
{
    if (void* p = Allocate(size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }

namespace {

using namespace tamvero;

struct MemoryCase {
    const char* name;
    PixelFormat format;
    CellsKept kept;
    std::size_t bytesPerCell;  // the bound
};

void PrintTo(const MemoryCase& c, std::ostream* out) { *out << c.name; }

class SinkMemory : public testing::TestWithParam<MemoryCase> {};

// A 6000 x 4000 photo for the wallpaper page, decoded at 1/8 as a JPEG is:
// cells of 8 x 8 pixels (a quarter of Fill's 53.6 pixels a page pixel is
// 13.4, rounded down to the reduction), 750 x 500 of them, one delivered
// pixel each. Noise makes nearly every cell's value its own, as in a photo,
// which is where a record per distinct value grows with the cells.
TEST_P(SinkMemory, StaysWithinWhatItsCellsNeed)
{
    const MemoryCase& c = GetParam();
    const PictureInfo info{6000, 4000, c.format, Orientation::Normal};
    const std::size_t bytes = BytesPerPixel(c.format);
    std::vector<std::uint8_t> row(750 * bytes);
    std::minstd_rand random(29);

    const std::size_t before = inUse.load();
    peak.store(before);
    {
        ReducingSink sink(112, 64, {Fit::Fill}, c.kept);
        ASSERT_EQ(sink.MaxReduction(info), 8);
        sink.Begin(info, 8);
        for (int y = 0; y < 500; ++y) {
            std::generate(row.begin(), row.end(),
                          [&] { return static_cast<std::uint8_t>(random() % 256); });
            sink.Row(y, row.data());
        }
        ASSERT_TRUE(sink.Complete());
        const ReducedPicture reduced = sink.Take();
        ASSERT_EQ(reduced.grid, (CellGrid{8, 8, 0, 0, 750, 500}));
        ASSERT_TRUE(reduced.drawing.has_value());
        EXPECT_FALSE(*reduced.drawing);
    }
    // The counters of the verdict's sort and the sink's small parts.
    constexpr std::size_t kFixed = 128 * 1024;
    EXPECT_LE(peak.load() - before, c.bytesPerCell * 750 * 500 + kFixed);
}

// Colour: the light's sums in doubles and the chroma's in floats while the
// rows arrive, then the light in floats beside them; the sums go before the
// verdict, whose sort takes 8 bytes a cell. Read for the verdict alone, or
// grey: the same without chroma.
INSTANTIATE_TEST_SUITE_P(
    Formats, SinkMemory,
    testing::Values(MemoryCase{"Rgb", PixelFormat::Rgb, CellsKept::LightAndChroma, 8 + 4 + 4},
                    MemoryCase{"RgbForTheVerdict", PixelFormat::Rgb, CellsKept::Light, 8 + 4},
                    MemoryCase{"Grey", PixelFormat::Grey, CellsKept::LightAndChroma, 8 + 4}),
    [](const testing::TestParamInfo<MemoryCase>& param) { return param.param.name; });

}  // namespace
