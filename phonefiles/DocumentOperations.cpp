#include "DocumentOperations.h"

#include "BmpReader.h"
#include "IoError.h"

#include <algorithm>
#include <stdexcept>

namespace tamvero {

void ImportBitmap(PhoneDocument& document, const std::string& fileName)
{
    // The argument is evaluated before ImportArea runs, so a failed read leaves the document
    // unchanged.
    ImportArea(document, ReadBmpArea(fileName, document.width(), document.height()));
}

void ImportArea(PhoneDocument& document, const BmpArea& area)
{
    if (area.width != document.width() || area.height != document.height() ||
        area.black.size() != document.Pixels().size())
        throw std::invalid_argument("ImportArea: the area is not of the document's size");
    ResetDocument(document);
    document.AssignPixels(area.black);
}

void ImportPicture(PhoneDocument& document, const PixelBuffer& picture,
                   const OneBitOptions& options)
{
    ImportPicture(document, ScaleToArea(picture, document.width(), document.height(), options.fit),
                  options);
}

void ImportPicture(PhoneDocument& document, const ScaledPicture& page, const OneBitOptions& options)
{
    if (page.width != document.width() || page.height != document.height())
        throw std::invalid_argument("ImportPicture: the page is not the document's size");
    ImportDithered(document, Dither(page, options));  // Dither may throw: nothing changed yet
}

void ImportDithered(PhoneDocument& document, const std::vector<std::uint8_t>& black)
{
    if (black.size() !=
        static_cast<std::size_t>(document.width()) * static_cast<std::size_t>(document.height()))
        throw std::invalid_argument("ImportDithered: the page is not the document's size");
    ResetDocument(document);
    document.AssignPixels(black);
}

// The stored frame count is only returned: after the reset the header holds the kind's default, so
// a caller that wants to keep the file's count must pass it on when saving.
int OpenPhoneFile(PhoneDocument& document, const PhoneFileContents& file)
{
    if (file.kind != document.kind())
        throw std::invalid_argument("OpenPhoneFile: the file is of another kind");
    ResetDocument(document);
    document.AssignPixels(file.black);
    return file.frameCount;
}

std::optional<DocumentKind> KindOfSize(int width, int height)
{
    // Both sides must match: 72 x 14 gives the operator logo, while 14 x 72 gives nullopt.
    for (DocumentKind kind : kAllKinds)
        if (LayoutOf(kind).width == width && LayoutOf(kind).height == height)
            return kind;
    return std::nullopt;
}

void PlacePicture(PhoneDocument& document, const OneBitPicture& picture)
{
    if (picture.black.size() !=
        static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height))
        throw std::invalid_argument("PlacePicture: the pixels are not of the picture's size");
    std::vector<std::uint8_t> black(document.Pixels().size(), 0);
    const int width = std::min(picture.width, document.width());
    const int height = std::min(picture.height, document.height());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            black[static_cast<std::size_t>(y * document.width() + x)] =
                picture
                    .black[static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) +
                           static_cast<std::size_t>(x)];
    ResetDocument(document);
    document.AssignPixels(black);
}

bool StoresNetworkCode(DocumentKind kind, OneBitFormat format)
{
    // Must agree with the NLM type chosen in EncodeDocument, where only an operator logo page
    // makes an NLM an operator logo.
    return format == OneBitFormat::Nol ||
           (format == OneBitFormat::Nlm && kind == DocumentKind::OperatorLogo);
}

std::vector<std::uint8_t> EncodeDocument(const PhoneDocument& document, OneBitFormat format,
                                         const NetworkCode& network)
{
    OneBitFields fields;
    fields.network = network;
    fields.nlmType =
        document.kind() == DocumentKind::OperatorLogo ? NlmType::OperatorLogo : NlmType::Picture;
    return EncodeOneBit(format, document.width(), document.height(), document.Pixels(), fields);
}

void ExportDocument(const PhoneDocument& document, const std::string& fileName, OneBitFormat format,
                    const NetworkCode& network)
{
    SaveFile(fileName, EncodeDocument(document, format, network));
}

}  // namespace tamvero
