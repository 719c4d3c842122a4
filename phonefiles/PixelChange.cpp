/*
 * Records which pixels an editing step flipped, one bit per pixel in row-major order. Between
 * fills the mask from two whole pictures and Flip adds single pixels; ApplyTo then inverts the
 * marked pixels, which serves both undo and redo.
 */
#include "PixelChange.h"

#include <algorithm>
#include <stdexcept>

namespace tamvero {

namespace {
std::size_t PixelCount(DocumentKind kind)
{
    return static_cast<std::size_t>(LayoutOf(kind).width * LayoutOf(kind).height);
}
}  // namespace

PixelChange::PixelChange(DocumentKind kind)
    : kind_(kind),
      mask_((PixelCount(kind) + 7) / 8, 0)
{
}

PixelChange PixelChange::Between(DocumentKind kind, std::span<const std::uint8_t> before,
                                 std::span<const std::uint8_t> after)
{
    // Checked in every build: a shorter picture would be read past its end.
    if (before.size() != PixelCount(kind) || after.size() != PixelCount(kind))
        throw std::invalid_argument("PixelChange::Between: not the kind's number of pixels");
    PixelChange change(kind);
    // Compares blackness, not byte values, so 1 and 255 count as equal.
    for (std::size_t i = 0; i < before.size(); ++i)
        if ((before[i] != 0) != (after[i] != 0))
            change.FlipIndex(i);
    return change;
}

void PixelChange::FlipIndex(std::size_t index)
{
    // Index 10 toggles bit 2 of byte 1; ApplyTo must read bits in this same order.
    mask_[index / 8] = static_cast<std::uint8_t>(mask_[index / 8] ^ (1u << (index % 8)));
}

void PixelChange::Flip(int x, int y)
{
    const KindLayout layout = LayoutOf(kind_);
    // Without the range check, x equal to the width would flip the first pixel of the next row.
    if (x >= 0 && y >= 0 && x < layout.width && y < layout.height)
        FlipIndex(static_cast<std::size_t>(y * layout.width + x));
}

bool PixelChange::Empty() const
{
    return std::all_of(mask_.begin(), mask_.end(), [](std::uint8_t b) { return b == 0; });
}

void PixelChange::ApplyTo(PhoneDocument& document) const
{
    if (document.kind() != kind_)
        throw std::invalid_argument("PixelChange::ApplyTo: a document of another kind");
    const int width = document.width();
    // With a width of 72, bit 100 is pixel (28, 1). No colours are stored, so the document must be
    // in the state just before or after the step.
    for (std::size_t i = 0; i < PixelCount(kind_); ++i)
        if ((mask_[i / 8] >> (i % 8)) & 1u) {
            const int x = static_cast<int>(i) % width;
            const int y = static_cast<int>(i) / width;
            document.SetPixel(x, y, document.IsBlack(x, y) ? Colour::White : Colour::Black);
        }
}

}  // namespace tamvero
