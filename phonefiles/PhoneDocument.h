#pragma once
// One handset picture: exactly its kind's width x height pixels, each black or
// white, and the file image (header record + data area) that the writers fill
// and save. The editor's views are renderings of the pixels, not copies.

#include "DocumentKind.h"

#include <cstdint>
#include <span>
#include <vector>

namespace tamvero {

enum class Colour : std::uint32_t { Black = 0x000000, White = 0xFFFFFF };

class PhoneDocument {
public:
    // A new document is in the state ResetDocument leaves: all white, header defaults.
    explicit PhoneDocument(DocumentKind kind);

    DocumentKind kind() const { return kind_; }
    int width() const { return LayoutOf(kind_).width; }
    int height() const { return LayoutOf(kind_).height; }
    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width() && y < height(); }

    // A position outside the document is white and cannot be painted.
    bool IsBlack(int x, int y) const { return Contains(x, y) && black_[Index(x, y)] != 0; }
    Colour Pixel(int x, int y) const { return IsBlack(x, y) ? Colour::Black : Colour::White; }
    // Returns whether the pixel changed; a position outside does nothing.
    bool SetPixel(int x, int y, Colour colour);

    // All pixels, row-major, 1 = black; width() * height() entries.
    std::span<const std::uint8_t> Pixels() const { return black_; }
    // Replaces all pixels; `black` must hold width() * height() entries (nonzero = black),
    // else std::invalid_argument and nothing changes.
    void AssignPixels(std::span<const std::uint8_t> black);
    // Paints every pixel white; the file image is left alone.
    void ClearPixels();

    // The file image: exactly LayoutOf(kind).fileBytes bytes.
    std::span<const std::uint8_t> FileImage() const { return fileImage_; }
    std::span<std::uint8_t> FileImage() { return fileImage_; }
    std::span<std::uint8_t> DataArea() { return FileImage().subspan(LayoutOf(kind_).headerBytes); }

private:
    std::size_t Index(int x, int y) const
    {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width()) +
               static_cast<std::size_t>(x);
    }

    DocumentKind kind_;
    std::vector<std::uint8_t> black_;
    std::vector<std::uint8_t> fileImage_;
};

// Blanks the document: file image zeroed with the kind's header defaults, all pixels white.
void ResetDocument(PhoneDocument& document);

}  // namespace tamvero
