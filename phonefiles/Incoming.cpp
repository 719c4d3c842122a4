#include "Incoming.h"

#include "BmpReader.h"
#include "FileSystem.h"
#include "IoError.h"
#include "PictureDecoder.h"

#include <vector>

namespace tamvero {

namespace {

// The file's first bytes, for the one-bit formats' signatures.
std::vector<std::uint8_t> Head(const std::string& fileName)
{
    std::vector<std::uint8_t> head(kOneBitHeadBytes);
    try {
        platform::InputFile file(platform::PathFromUtf8(fileName));
        head.resize(file.ReadAt(0, head));
    } catch (const platform::SystemError& e) {
        throw IoError(Fault::CannotOpenFile, fileName, e.number());
    }
    return head;
}

}  // namespace

IncomingFile IdentifyIncomingFile(const std::string& fileName, const IncomingRules& rules)
{
    IncomingFile incoming;
    // Throws "Cannot open file NAME" for what is missing or cannot be read,
    // whatever its name.
    incoming.phoneFile = ProbePhoneFile(fileName);
    if (incoming.phoneFile) {
        incoming.kind = IncomingKind::PhoneFile;
        return incoming;
    }
    const std::optional<std::string> format = PictureFormatOf(fileName);
    if (rules.everyPictureConverted) {
        incoming.kind = IncomingKind::Picture;  // the decoders say what is wrong, if anything
        return incoming;
    }
    if (format == "PNG") {
        // Greys, colours or a PNG too large for the exact reader need the
        // panel's choices; its decoder says what is wrong, if anything.
        try {
            OneBitPicture picture = ReadOneBitPictureAs(OneBitFormat::Png, fileName);
            if (picture.blackAndWhite) {
                incoming.kind = IncomingKind::OneBit;
                incoming.picture = std::move(picture);
                return incoming;
            }
        } catch (const PictureError&) {
        }
        incoming.kind = IncomingKind::Picture;
        return incoming;
    }
    if (format == "BMP") {
        // Import takes a BMP by its extension alone, and says so otherwise.
        if (!rules.nameless && !IsBmpName(fileName))
            throw PictureError(Fault::UnknownExtension, ExtensionOf(fileName));
        incoming.kind = IncomingKind::Bitmap;
        return incoming;
    }
    if (const std::optional<OneBitFormat> signed_ = FormatFromContent(Head(fileName))) {
        incoming.kind = IncomingKind::OneBit;
        incoming.picture = ReadOneBitPictureAs(*signed_, fileName);
        return incoming;
    }
    // The phone-logo formats without a signature are known by their names.
    if (const std::optional<OneBitFormat> named = FormatFromName(fileName);
        named && !rules.nameless) {
        incoming.kind = IncomingKind::OneBit;
        incoming.picture = ReadOneBitPictureAs(*named, fileName);
        return incoming;
    }
    if (format) {
        incoming.kind = IncomingKind::Picture;
        return incoming;
    }
    // Nothing recognised: Import's words, the BMP reader's for a .bmp.
    if (rules.refusedAsPhoneFile && !IsBmpName(fileName))
        throw IoError(Fault::NotAPhoneFile, fileName);
    if (!rules.nameless && !IsBmpName(fileName))
        throw PictureError(Fault::UnknownExtension, ExtensionOf(fileName));
    incoming.kind = IncomingKind::Bitmap;
    return incoming;
}

}  // namespace tamvero
