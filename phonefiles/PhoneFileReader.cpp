#include "Headers.h"
#include "IoError.h"
#include "FileSystem.h"
#include "PhoneFile.h"

#include <algorithm>

namespace tamvero {

namespace {

// The header bytes that every file of a kind carries; the frame count, where
// there is one, is left out of the comparison.
template <typename Header>
bool HeaderMatches(std::span<const std::uint8_t> bytes, DocumentKind kind)
{
    const bool hasFrameCount = HasFrameCount(kind);
    const auto expected = Header{}.Bytes();
    for (std::size_t i = 0; i < expected.size(); ++i)
        if (!(hasFrameCount && i == kFrameCountOffset) && bytes[i] != expected[i])
            return false;
    return true;
}

}  // namespace

std::optional<DocumentKind> RecognisePhoneFile(std::span<const std::uint8_t> bytes)
{
    for (DocumentKind kind : kAllKinds) {
        if (bytes.size() != LayoutOf(kind).fileBytes)
            continue;
        switch (kind) {
        case DocumentKind::PictureMessage:
            if (HeaderMatches<PictureMessageHeader>(bytes, kind))
                return kind;
            break;
        case DocumentKind::OperatorLogo:
            if (HeaderMatches<OperatorLogoHeader>(bytes, kind))
                return kind;
            break;
        case DocumentKind::Screen:
            // The final byte is covered by no pixel; a file that is not 0 there
            // would not come back byte for byte.
            if (HeaderMatches<ScreenHeader>(bytes, kind) && bytes.back() == 0)
                return kind;
            break;
        case DocumentKind::Menu:
            if (HeaderMatches<MenuHeader>(bytes, kind))
                return kind;
            break;
        }
    }
    return std::nullopt;
}

std::optional<PhoneFileContents> DecodePhoneFile(std::span<const std::uint8_t> bytes)
{
    const auto kind = RecognisePhoneFile(bytes);
    if (!kind)
        return std::nullopt;
    const KindLayout layout = LayoutOf(*kind);
    PhoneFileContents contents;
    contents.kind = *kind;
    if (HasFrameCount(*kind))
        contents.frameCount = bytes[kFrameCountOffset];
    contents.black.resize(static_cast<std::size_t>(layout.width * layout.height));
    std::size_t index = 0;
    for (int y = 0; y < layout.height; ++y)
        for (int x = 0; x < layout.width; ++x) {
            const PixelBit bit = PixelBitOf(*kind, x, y);
            contents.black[index++] = (bytes[bit.offset] & bit.mask) != 0 ? 1 : 0;
        }
    return contents;
}

PhoneFileContents ReadPhoneFile(const std::string& fileName)
{
    // One byte more than the longest layout tells a longer file apart without
    // reading all of it.
    std::vector<std::uint8_t> bytes(LayoutOf(DocumentKind::Screen).fileBytes + 1);
    std::size_t filled = 0;
    try {
        platform::InputFile file(platform::PathFromUtf8(fileName));
        // A FIFO or a device is refused unread, as the BMP reader does.
        if (!file.IsRegular())
            throw IoError(Fault::CannotOpenFile, fileName);
        filled = file.Read(bytes);
    } catch (const platform::SystemError& e) {  // also a folder, or a read that failed
        throw IoError(Fault::CannotOpenFile, fileName, e.number());
    }
    bytes.resize(filled);

    auto contents = DecodePhoneFile(bytes);
    if (!contents)
        throw IoError(Fault::NotAPhoneFile, fileName);
    return std::move(*contents);
}

std::optional<PhoneFileContents> ProbePhoneFile(const std::string& fileName)
{
    try {
        return ReadPhoneFile(fileName);
    } catch (const IoError& e) {
        if (e.fault() == Fault::NotAPhoneFile)
            return std::nullopt;
        throw;
    }
}

}  // namespace tamvero
