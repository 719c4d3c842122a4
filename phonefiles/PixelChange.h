#pragma once
// What one editing step changed in a document, for undo and redo. Pixels are
// black or white, so a change is the set of pixels that flipped: applying it
// once undoes the step and applying it again redoes it. Stored as a packed bit
// mask, a step costs at most 896 bytes (the screen), whatever it did.

#include "PhoneDocument.h"

#include <cstdint>
#include <span>
#include <vector>

namespace tamvero {

class PixelChange {
public:
    explicit PixelChange(DocumentKind kind);

    // The pixels that differ between two pictures of the kind (row-major, 1 = black);
    // std::invalid_argument when either is not the kind's size.
    static PixelChange Between(DocumentKind kind, std::span<const std::uint8_t> before,
                               std::span<const std::uint8_t> after);

    // Records that pixel (x, y) flipped; flipping it twice cancels out.
    void Flip(int x, int y);
    bool Empty() const;
    // Flips the recorded pixels of the document, which must be of the change's
    // kind (else std::invalid_argument and nothing changes).
    void ApplyTo(PhoneDocument& document) const;
    std::size_t MemoryBytes() const { return sizeof(*this) + mask_.capacity(); }

private:
    void FlipIndex(std::size_t index);

    DocumentKind kind_;
    std::vector<std::uint8_t> mask_;
};

}  // namespace tamvero
