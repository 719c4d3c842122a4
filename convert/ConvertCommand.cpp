#include "ConvertCommand.h"

#include "BmpReader.h"
#include "IoError.h"
#include "PhoneFile.h"

#include <charconv>
#include <ostream>

namespace tamvero {

namespace {

struct KindArgument {
    const char* name;
    DocumentKind kind;
};

constexpr KindArgument kKindNames[] = {
    {"picture-message", DocumentKind::PictureMessage},
    {"operator-logo", DocumentKind::OperatorLogo},
    {"screen", DocumentKind::Screen},
    {"menu", DocumentKind::Menu},
};

// A whole number from 0 to 255, digits only.
std::optional<int> ParseFrameCount(const std::string& text)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value > 255)
        return std::nullopt;
    return value;
}

ParsedArgs UsageError(std::string error)
{
    ParsedArgs parsed;
    parsed.error = std::move(error);
    return parsed;
}

}  // namespace

std::optional<DocumentKind> KindFromName(const std::string& name)
{
    for (const KindArgument& k : kKindNames)
        if (name == k.name)
            return k.kind;
    return std::nullopt;
}

int DefaultFrameCount(DocumentKind kind)
{
    switch (kind) {
    case DocumentKind::Screen: return 19;
    case DocumentKind::Menu: return 4;
    case DocumentKind::PictureMessage:
    case DocumentKind::OperatorLogo: break;
    }
    return 0;
}

std::string ConvertUsage()
{
    return "Usage: tamvero-convert [--frames N] KIND INPUT.bmp OUTPUT\n"
           "Converts the top-left corner of a BMP file into a picture file for the LG B1300\n"
           "handset, as the editor's Import and Save as do: pure black pixels stay black,\n"
           "every other colour becomes white.\n"
           "  KIND         picture-message (72 x 28), operator-logo (72 x 14),\n"
           "               screen (112 x 64) or menu (90 x 40)\n"
           "  --frames N   frame count stored in a screen or menu file, 0 to 255\n"
           "               (default 19 for screen, 4 for menu; ignored for the others)\n"
           "  --help       show this text\n"
           "Exit status: 0 done, 1 the picture could not be read or the file written\n"
           "(OUTPUT is then left as it was), 2 bad usage.\n";
}

ParsedArgs ParseConvertArgs(const std::vector<std::string>& args)
{
    std::vector<std::string> positional;
    std::optional<int> frames;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            positional.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--help" || arg == "-h") {
            ParsedArgs parsed;
            parsed.help = true;
            return parsed;
        } else if (arg == "--frames" || arg.rfind("--frames=", 0) == 0) {
            std::string value;
            if (arg == "--frames") {
                if (i + 1 == args.size())
                    return UsageError("--frames needs a number");
                value = args[++i];
            } else {
                value = arg.substr(9);
            }
            if (frames)
                return UsageError("--frames given twice");
            frames = ParseFrameCount(value);
            if (!frames)
                return UsageError("--frames takes a whole number from 0 to 255, not \"" + value + "\"");
        } else {
            return UsageError("unknown option " + arg);
        }
    }
    if (positional.size() != 3)
        return UsageError("expected KIND INPUT.bmp OUTPUT, got " + std::to_string(positional.size()) +
                          (positional.size() == 1 ? " argument" : " arguments"));
    const std::optional<DocumentKind> kind = KindFromName(positional[0]);
    if (!kind)
        return UsageError("unknown KIND \"" + positional[0] + "\"");

    ConvertRequest request;
    request.kind = *kind;
    // The frame count is stored only by the kinds that have one.
    request.frameCount = frames && DefaultFrameCount(*kind) != 0 ? *frames : DefaultFrameCount(*kind);
    request.input = positional[1];
    request.output = positional[2];
    ParsedArgs parsed;
    parsed.request = request;
    return parsed;
}

void ImportInto(PhoneDocument& document, const std::string& input)
{
    ResetDocument(document);
    const BmpArea area = ReadBmpArea(input, document.width(), document.height());
    document.AssignPixels(area.black);
}

void ExportFrom(PhoneDocument& document, const std::string& output, int frameCount)
{
    WritePhoneFile(document, output, frameCount);
}

std::string AsShown(const std::string& message)
{
    if (!message.empty() && static_cast<unsigned char>(message.back()) > static_cast<unsigned char>('.'))
        return message + ".";
    return message;
}

int RunConvert(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    const ParsedArgs parsed = ParseConvertArgs(args);
    if (parsed.help) {
        out << ConvertUsage();
        return kConvertOk;
    }
    if (!parsed.request) {
        err << "tamvero-convert: " << parsed.error << "\n" << ConvertUsage();
        return kConvertBadUsage;
    }
    const ConvertRequest& request = *parsed.request;
    PhoneDocument document(request.kind);
    try {
        ImportInto(document, request.input);
        ExportFrom(document, request.output, request.frameCount);
    } catch (const PictureError& e) {
        err << AsShown(e.what()) << "\n";
        return kConvertFailed;
    } catch (const IoError& e) {
        err << AsShown(e.what()) << "\n";
        return kConvertFailed;
    }
    return kConvertOk;
}

}  // namespace tamvero
