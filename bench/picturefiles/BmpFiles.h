#pragma once
// The pictures the benchmark imports, written at its start. Their pixels
// follow a fixed pattern, so every reader's area can be checked against it.

#include <filesystem>
#include <vector>

namespace tamvero::bench {

enum class BmpKind { Rgb24, Rle8 };

struct BmpFile {
    BmpKind kind;
    int width;
    int height;
    std::filesystem::path path;
};

// Writes a bottom-up BMP of the given kind and size.
void WriteBmp(const BmpFile& file);

// The expected black flags of the top-left area, row-major, as BmpArea holds them.
std::vector<unsigned char> ExpectedArea(const BmpFile& file, int areaWidth, int areaHeight);

}  // namespace tamvero::bench
