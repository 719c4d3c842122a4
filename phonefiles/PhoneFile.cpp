#include "PhoneFile.h"

#include "Headers.h"
#include "IoError.h"
#include "SafeFile.h"
#include "StandardStreams.h"

#include <algorithm>
#include <stdexcept>

namespace tamvero {

PixelBit PixelBitOf(DocumentKind kind, int x, int y)
{
    const KindLayout layout = LayoutOf(kind);
    const auto ux = static_cast<std::size_t>(x);
    const auto uy = static_cast<std::size_t>(y);
    switch (kind) {
    case DocumentKind::PictureMessage:
    case DocumentKind::OperatorLogo:
        // Pixel (10, 2) of a picture message lies at 11 + 9 * 2 + 1 = 30, with mask 0x80 >> 2 =
        // 0x20.
        return {layout.headerBytes + 9 * uy + ux / 8, static_cast<std::uint8_t>(0x80u >> (ux % 8))};
    case DocumentKind::Screen:
    case DocumentKind::Menu:
        // Pixel (5, 10) of a screen is in the second band: offset 4 + 112 * 1 + 5 = 121, mask 1 <<
        // 2 = 0x04.
        return {layout.headerBytes + static_cast<std::size_t>(layout.width) * (uy / 8) + ux,
                static_cast<std::uint8_t>(1u << (uy % 8))};
    }
    return {0, 0};
}

std::span<const std::uint8_t> PackPhoneFile(PhoneDocument& document, int frameCount)
{
    // The header has one byte for it; a larger count must not be cut silently.
    if (frameCount < 0 || frameCount > 255)
        throw std::invalid_argument("PackPhoneFile: frame count outside 0..255");
    const DocumentKind kind = document.kind();
    auto image = document.FileImage();
    if (HasFrameCount(kind))
        image[kFrameCountOffset] = static_cast<std::uint8_t>(frameCount);

    // Every data byte is recomputed; the screen's last byte is covered by no
    // pixel and so stays 0.
    auto data = document.DataArea();
    // The loop only sets bits, so without this clearing, pixels painted white since the last
    // packing would stay black in the file.
    std::fill(data.begin(), data.end(), std::uint8_t{0});
    for (int y = 0; y < document.height(); ++y)
        for (int x = 0; x < document.width(); ++x)
            if (document.IsBlack(x, y)) {
                const PixelBit bit = PixelBitOf(kind, x, y);
                // The offset counts from the start of the file, header included, so it indexes the
                // image and not the data area.
                image[bit.offset] = static_cast<std::uint8_t>(image[bit.offset] | bit.mask);
            }
    // A view of the document's own buffer, valid only while the document lives and altered by a
    // later reset or packing.
    return image;
}

void SaveFile(const std::string& fileName, std::span<const std::uint8_t> bytes)
{
    try {
        if (fileName == kStandardStreamName)
            platform::WriteStandardOutput(bytes);
        else
            platform::WriteFileReplacing(fileName, bytes);
    } catch (const platform::SaveConditionError& e) {
        switch (e.condition()) {
        case platform::SaveCondition::TargetIsSocket:
            throw IoError(Fault::TargetIsSocket, fileName, e.number());
        case platform::SaveCondition::NoFreeInodes:
            throw IoError(Fault::NoFreeInodes, fileName, e.number());
        case platform::SaveCondition::EmptyFileLeft:
            throw IoError(Fault::EmptyFileLeft, fileName, e.number());
        }
        throw IoError(Fault::SystemError, fileName, e.number());
    } catch (const platform::SystemError& e) {
        throw IoError(Fault::SystemError, fileName, e.number());
    }
}

void WritePhoneFile(PhoneDocument& document, const std::string& fileName, int frameCount)
{
    SaveFile(fileName, PackPhoneFile(document, frameCount));
}

}  // namespace tamvero
