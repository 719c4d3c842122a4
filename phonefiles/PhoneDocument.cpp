/*
 * Holds a picture as one byte per pixel beside a separate file image. Painting changes only the
 * pixels, so the image's data area is out of date until PackPhoneFile fills it again.
 * ResetDocument is where both are blanked together, and the constructor uses it to reach the same
 * starting state.
 */
#include "PhoneDocument.h"

#include "Headers.h"

#include <algorithm>
#include <stdexcept>

namespace tamvero {

PhoneDocument::PhoneDocument(DocumentKind kind)
    : kind_(kind),
      black_(static_cast<std::size_t>(LayoutOf(kind).width * LayoutOf(kind).height), 0),
      fileImage_(LayoutOf(kind).fileBytes, 0)
{
    ResetDocument(*this);
}

bool PhoneDocument::SetPixel(int x, int y, Colour colour)
{
    if (!Contains(x, y))
        return false;
    const std::uint8_t value = colour == Colour::Black ? 1 : 0;
    std::uint8_t& pixel = black_[Index(x, y)];
    // Painting a pixel in the colour it already has reports no change.
    if (pixel == value)
        return false;
    pixel = value;
    return true;
}

void PhoneDocument::AssignPixels(std::span<const std::uint8_t> black)
{
    // A checked precondition, in every build: a longer span would write past the pixels.
    if (black.size() != black_.size())
        throw std::invalid_argument("AssignPixels: not the document's number of pixels");
    // Stores exactly 0 or 1, since SetPixel compares the stored byte with 1: a kept 255 would
    // count as changed when painted black again.
    std::transform(black.begin(), black.end(), black_.begin(),
                   [](std::uint8_t b) { return static_cast<std::uint8_t>(b != 0 ? 1 : 0); });
}

void PhoneDocument::ClearPixels() { std::fill(black_.begin(), black_.end(), std::uint8_t{0}); }

namespace {

template <typename Header>
void StoreHeader(std::span<std::uint8_t> image)
{
    const auto bytes = Header{}.Bytes();
    std::copy(bytes.begin(), bytes.end(), image.begin());
}

}  // namespace

void ResetDocument(PhoneDocument& document)
{
    auto image = document.FileImage();
    // Zeroing comes before StoreHeader, which writes only the leading bytes and would otherwise be
    // wiped.
    std::fill(image.begin(), image.end(), std::uint8_t{0});
    switch (document.kind()) {
    case DocumentKind::PictureMessage: StoreHeader<PictureMessageHeader>(image); break;
    case DocumentKind::OperatorLogo: StoreHeader<OperatorLogoHeader>(image); break;
    case DocumentKind::Screen: StoreHeader<ScreenHeader>(image); break;
    case DocumentKind::Menu: StoreHeader<MenuHeader>(image); break;
    }
    document.ClearPixels();
}

}  // namespace tamvero
