// The scan of bottom-up run-length data. The stream starts at the bottom row,
// so the top rows that an import reads come last and the reader must go
// through the whole stream to reach them. The worst case: a 4 GiB file of
// end-of-line codes declaring 2^31 - 1 rows, the most a header allows. It is
// written as a sparse file (a header, then a hole that reads as zeros, and
// "00 00" is an end of line), so it costs no disk space. See bench/README.md.

#include "BmpReader.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int kAreaWidth = 112;
constexpr int kAreaHeight = 64;
constexpr std::uint32_t kRows = std::numeric_limits<std::int32_t>::max();
constexpr std::uint32_t kDataOffset = 14 + 40 + 2 * 4;  // headers, two colour entries

void Put32(std::array<char, kDataOffset>& b, std::size_t at, std::uint32_t v)
{
    for (std::size_t i = 0; i < 4; ++i)
        b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFFu);
}

// A 112 x (2^31 - 1) RLE8 file whose stream is one end of line per row.
void WriteEndOfLineFile(const fs::path& path)
{
    std::array<char, kDataOffset> header{};
    header[0] = 'B';
    header[1] = 'M';
    Put32(header, 10, kDataOffset);
    Put32(header, 14, 40);
    Put32(header, 18, kAreaWidth);
    Put32(header, 22, kRows);
    header[26] = 1;  // planes
    header[28] = 8;  // bits per pixel
    header[30] = 1;  // RLE8
    Put32(header, 46, 2);
    Put32(header, 58, 0x00FFFFFF);  // entry 1 white; entry 0 stays black
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(header.data(), header.size());
    }
    fs::resize_file(path, std::uint64_t{kDataOffset} + 2 * std::uint64_t{kRows});
}

void BM_ScanEndOfLines(benchmark::State& state, const fs::path& path)
{
    const std::uint64_t size = fs::file_size(path);
    const tamvero::BmpArea first = tamvero::ReadBmpArea(path.string(), kAreaWidth, kAreaHeight);
    for (const std::uint8_t black : first.black)
        if (black != 0) {
            state.SkipWithError("a pixel of a picture of end-of-line codes is black");
            return;
        }
    if (static_cast<std::uint32_t>(first.pictureHeight) != kRows) {
        state.SkipWithError("the picture's height is not the declared one");
        return;
    }
    for (auto _ : state) {
        tamvero::BmpArea area = tamvero::ReadBmpArea(path.string(), kAreaWidth, kAreaHeight);
        benchmark::DoNotOptimize(area.black.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(size) *
                            static_cast<std::int64_t>(state.iterations()));
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const fs::path path =
        fs::temp_directory_path() / ("tamvero-rle-scan-" + std::to_string(::getpid()) + ".bmp");
    WriteEndOfLineFile(path);
    benchmark::RegisterBenchmark("ReadBmpArea/rle8_end_of_lines_2^31-1_rows", BM_ScanEndOfLines,
                                 path)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(3);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    fs::remove(path, ignored);
    return 0;
}
