#include "ConvertCommand.h"

#include "BmpReader.h"
#include "DocumentOperations.h"
#include "FileSystem.h"
#include "Headers.h"
#include "BmpWriter.h"
#include "Incoming.h"
#include "IoError.h"
#include "PhoneFile.h"
#include "PictureDecoder.h"
#include "StandardStreams.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <ostream>
#include <tuple>

namespace tamvero {

namespace {

struct KindArgument {
    const char* name;
    DocumentKind kind;
};

// KindFromName scans this table, and the names must match exactly, case included.
constexpr KindArgument kKindNames[] = {
    {"picture-message", DocumentKind::PictureMessage},
    {"operator-logo", DocumentKind::OperatorLogo},
    {"screen", DocumentKind::Screen},
    {"menu", DocumentKind::Menu},
};

// A whole number from low to high: digits, with a minus sign only when
// negative numbers are allowed.
std::optional<int> ParseWholeNumber(const std::string& text, int low, int high)
{
    // Index of the first digit. For low = -100 the text "-5" gives 1; for low = 0 it gives 0, so
    // the minus sign is then refused as a non-digit by the next test.
    const std::size_t digits = low < 0 && text.rfind('-', 0) == 0 ? 1 : 0;
    // The size test refuses an empty text and a lone "-"; the search refuses signs such as "+5",
    // spaces and "1.5".
    if (text.size() == digits || text.find_first_not_of("0123456789", digits) != std::string::npos)
        return std::nullopt;
    int value = 0;
    // The text is all digits by now, so an error here means a number too large for int, such as
    // 99999999999. It is refused like one outside low to high.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value < low || value > high)
        return std::nullopt;
    return value;
}

// The options that take a value, "--name VALUE" or "--name=VALUE".
constexpr const char* kValueOptions[] = {"--frames",     "--dither",   "--fit",     "--threshold",
                                         "--brightness", "--contrast", "--netcode", "--zoom",
                                         "--offset",     "--detail",   "--focus"};

// How far --offset may move the picture, in page pixels each way.
constexpr int kOffsetLimit = 10000;

// --focus auto while the options are read: a focus no picture has.
constexpr int kAutoFocus = -1;

// Leaves `request` empty, which is how RunConvert recognises bad usage.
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

namespace {

// "PNG, JPEG, GIF, BMP", as this build reads them.
std::string FormatList()
{
    // The separator goes in front of every name but the first, so the list has no trailing comma.
    std::string list;
    for (const PictureFormatInfo& format : AvailablePictureFormats())
        list += (list.empty() ? "" : ", ") + format.name;
    return list;
}

}  // namespace

namespace {

constexpr const char* kUsageLine =
    "Usage: tamvero-convert [OPTIONS] [PICTURE OPTIONS] [KIND] INPUT OUTPUT\n";

}  // namespace

std::string ConvertUsageHint()
{
    return std::string(kUsageLine) + "Try 'tamvero-convert --help' for more information.\n";
}

std::string ConvertUsage()
{
    // Laid out for help2man as well as for reading: an option too long for
    // the first column stands on a line of its own, and every description
    // line starts in the same column, which help2man takes as one paragraph.
    return std::string(kUsageLine) +
           "Converts a picture for the LG B1300 handset, as the editor's Import (or Import\n"
           "picture), Open and Save as do, or a handset file back into a BMP or one of\n"
           "the phone-logo formats.\n"
           "  KIND         picture-message (72 x 28), operator-logo (72 x 14),\n"
           "               screen (112 x 64) or menu (90 x 40); left out, INPUT must be\n"
           "               a handset file, and its own kind is taken\n"
           "  INPUT        a handset file of that KIND (told apart by its content); a\n"
           "               picture in one of the formats below (a PNG, by its content,\n"
           "               when black and white), read exactly and placed at the top\n"
           "               left; or a .bmp file, whose top-left corner is taken:\n"
           "               pure black pixels stay black, every other colour becomes white;\n"
           "               any other picture, scaled and dithered (any picture at all, a BMP\n"
           "               too, given any picture option), in these formats, told apart by\n"
           "               content: " +
           FormatList() +
           "\n"
           "  OUTPUT       a handset file, a 1-bit black and white BMP when the name ends\n"
           "               in .bmp, or one of these formats by its extension:\n"
           "               .nol operator logo, .ngg group graphic, .nlm logo manager,\n"
           "               .nsl startup logo (84 x 48), .npm picture message, .otb OTA\n"
           "               bitmap, .wbmp WAP bitmap, .pbm portable bitmap, .png\n"
           "Options:\n"
           "  --netcode MCC-MNC\n"
           "               the operator stored in a .nol, and in a .nlm of an\n"
           "               operator-logo [000-00]\n"
           "  --plain      write a .pbm as plain text (P1) instead of raw (P4)\n"
           "  --frames N   frame count stored in a screen or menu file, 0 to 255 (default:\n"
           "               INPUT's own count, or 19 for screen and 4 for menu; ignored for\n"
           "               the other kinds and for a BMP OUTPUT)\n"
           "Picture options (the editor's Import picture panel; defaults in brackets):\n"
           "  --fit inside|fill|stretch|actual\n"
           "               [inside] whole picture centred, never enlarged; cover the\n"
           "               page; distort to the page; top-left corner\n"
           "  --zoom PERCENT\n"
           "               10 to 1600, the picture enlarged or reduced about the page's\n"
           "               centre from where the fit puts it [100]\n"
           "  --offset X,Y\n"
           "               the picture moved X page pixels right and Y down (negative:\n"
           "               left, up) from there [0,0]\n"
           "  --focus auto|centre\n"
           "               [auto] where fill cuts the picture: around what stands out\n"
           "               (edges, contrast, colour), or evenly on both sides\n"
           "  --dither auto|best|threshold|floyd-steinberg|atkinson|ordered\n"
           "               [auto] threshold for a drawing (few flat colours), best for\n"
           "               a photo; best keeps tone and detail at once\n"
           "  --detail N   0 (closest tone) to 100 (sharpest edges), for best and auto\n"
           "               [50]\n"
           "  --threshold N\n"
           "               0 to 255, grey levels below it turn black; implies --dither\n"
           "               threshold [the picture's own, by Otsu's method]\n"
           "  --brightness N, --contrast N\n"
           "               -100 to 100 [0]\n"
           "  --invert     black for white\n"
           "  --linear-light\n"
           "               halftones on linear light: the share of white is the\n"
           "               picture's light, as the photo looks (not for threshold)\n"
           "  --help       show this text\n"
           "Exit status: 0 done, 1 INPUT could not be read, is a handset file of another\n"
           "KIND, or OUTPUT could not be written (OUTPUT is then left as it was),\n"
           "2 bad usage.\n";
}

namespace {

// One option and its value, checked; sets `error` when it is bad.
void TakeOption(const std::string& name, const std::string& value, std::optional<int>& frames,
                std::optional<OneBitOptions>& picture, Framing& framing, std::string& error)
{
    const auto number = [&](int low, int high) {
        const std::optional<int> n = ParseWholeNumber(value, low, high);
        if (!n)
            error = name + " takes a whole number from " + std::to_string(low) + " to " +
                    std::to_string(high) + ", not \"" + value + "\"";
        return n.value_or(0);
    };
    if (name == "--frames") {
        frames = number(0, 255);
        return;
    }
    // Every other option asks for Import picture.
    if (!picture)
        picture.emplace();
    if (name == "--invert") {
        picture->invert = true;
    } else if (name == "--linear-light") {
        picture->linearLight = true;
    } else if (name == "--dither") {
        const std::optional<DitherMethod> method = MethodFromName(value);
        if (!method)
            error = "--dither takes auto, best, threshold, floyd-steinberg, atkinson or ordered, "
                    "not \"" +
                    value + "\"";
        picture->method = method.value_or(DitherMethod::Auto);
    } else if (name == "--fit") {
        const std::optional<Fit> fit = FitFromName(value);
        if (!fit)
            error = "--fit takes inside, fill, stretch or actual, not \"" + value + "\"";
        picture->fit = fit.value_or(Fit::Inside);
    } else if (name == "--focus") {
        if (value != "auto" && value != "centre")
            error = "--focus takes auto or centre, not \"" + value + "\"";
        // Centred until the picture is read; auto is marked by a focus off the picture.
        framing.focusX = value == "centre" ? kCentredFocus : kAutoFocus;
    } else if (name == "--zoom") {
        framing.zoomPercent = number(kMinZoomPercent, kMaxZoomPercent);
    } else if (name == "--offset") {
        const std::size_t comma = value.find(',');
        const std::optional<int> x =
            ParseWholeNumber(value.substr(0, comma), -kOffsetLimit, kOffsetLimit);
        const std::optional<int> y =
            comma == std::string::npos
                ? std::nullopt
                : ParseWholeNumber(value.substr(comma + 1), -kOffsetLimit, kOffsetLimit);
        if (!x || !y)
            error = "--offset takes X,Y, two whole numbers from " + std::to_string(-kOffsetLimit) +
                    " to " + std::to_string(kOffsetLimit) + ", not \"" + value + "\"";
        framing.offsetX = x.value_or(0);
        framing.offsetY = y.value_or(0);
    } else if (name == "--threshold") {
        picture->threshold = number(0, 255);
    } else if (name == "--brightness") {
        picture->brightness = number(-kToneLimit, kToneLimit);
    } else if (name == "--contrast") {
        picture->contrast = number(-kToneLimit, kToneLimit);
    } else if (name == "--detail") {
        picture->detail = number(0, kDetailLimit);
    }
}

}  // namespace

ParsedArgs ParseConvertArgs(const std::vector<std::string>& args)
{
    std::vector<std::string> positional;
    std::optional<int> frames;
    std::optional<OneBitOptions> picture;
    NetworkCode network;
    bool plain = false;
    Framing framing;
    framing.focusX = kAutoFocus;
    std::vector<std::string> seen;
    bool ditherGiven = false;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            ParsedArgs parsed;
            parsed.help = true;
            return parsed;
        }
        std::string name = arg, value;
        bool takesValue = false;
        for (const char* option : kValueOptions) {
            const std::string prefix = std::string(option) + "=";
            if (arg == option || arg.rfind(prefix, 0) == 0) {
                name = option;
                takesValue = true;
                if (arg == option) {
                    if (i + 1 == args.size())
                        return UsageError(name + " needs a value");
                    value = args[++i];
                } else {
                    value = arg.substr(prefix.size());
                }
            }
        }
        if (!takesValue && arg != "--invert" && arg != "--linear-light" && arg != "--plain")
            return UsageError("unknown option " + arg);
        if (std::find(seen.begin(), seen.end(), name) != seen.end())
            return UsageError(name + " given twice");
        seen.push_back(name);
        // The options of the written file, not of Import picture.
        if (name == "--netcode") {
            const std::optional<NetworkCode> code = ParseNetworkCode(value);
            if (!code || value.find('-') == std::string::npos)
                return UsageError("--netcode takes MCC-MNC, 0-999 and 0-99, not \"" + value + "\"");
            network = *code;
            continue;
        }
        if (name == "--plain") {
            plain = true;
            continue;
        }
        ditherGiven = ditherGiven || name == "--dither";
        std::string error;
        TakeOption(name, value, frames, picture, framing, error);
        if (!error.empty())
            return UsageError(error);
    }
    // A threshold is a choice of the Threshold method; it means nothing to the others.
    if (picture && picture->threshold) {
        if (!ditherGiven)
            picture->method = DitherMethod::Threshold;
        else if (picture->method != DitherMethod::Threshold)
            return UsageError("--threshold goes with --dither threshold only");
    }
    // The detail weighs the best method's two aims (auto's for a photo); the
    // others have none.
    if (picture && std::find(seen.begin(), seen.end(), "--detail") != seen.end() &&
        picture->method != DitherMethod::Best && picture->method != DitherMethod::Auto)
        return UsageError("--detail goes with --dither best or auto only");
    // Two are INPUT and OUTPUT, unless the first names a KIND: then the
    // file is what is missing, not the kind.
    const bool withKind = positional.size() == 3;
    if ((positional.size() != 2 && !withKind) ||
        (positional.size() == 2 && KindFromName(positional[0])))
        return UsageError("expected [KIND] INPUT OUTPUT, got " + std::to_string(positional.size()) +
                          (positional.size() == 1 ? " argument" : " arguments"));
    ConvertRequest request;
    if (withKind) {
        request.kind = KindFromName(positional[0]);
        if (!request.kind)
            return UsageError("unknown KIND \"" + positional[0] + "\"");
    }
    request.frames = frames;
    request.picture = picture;
    request.network = network;
    request.plain = plain;
    request.zoomPercent = framing.zoomPercent;
    request.offsetX = framing.offsetX;
    request.offsetY = framing.offsetY;
    request.autoFocus = framing.focusX == kAutoFocus;
    request.input = positional[positional.size() - 2];
    request.output = positional.back();
    ParsedArgs parsed;
    parsed.request = request;
    return parsed;
}

namespace {

// A BMP whose name tells nothing (standard input's copy), read by its content.
void ImportBitmapContent(PhoneDocument& document, const std::string& input)
{
    std::vector<std::uint8_t> bytes;
    try {
        platform::InputFile file(platform::PathFromUtf8(input));
        bytes.resize(static_cast<std::size_t>(file.Size()));
        // Cuts the buffer to what ReadAt reports as read, so the decoder sees no filler bytes if
        // that is less than the size asked for.
        bytes.resize(file.ReadAt(0, bytes));
    } catch (const platform::SystemError& e) {
        // Callers of LoadInto are promised an IoError, so the platform's exception is converted
        // and keeps its error number.
        throw IoError(Fault::CannotOpenFile, input, e.number());
    }
    ImportArea(document, DecodeBmpArea(bytes, document.width(), document.height()));
}

}  // namespace

LoadedInput LoadInto(PhoneDocument& document, const std::string& input,
                     const std::optional<OneBitOptions>& picture, const Framing& framing,
                     bool nameless, bool autoFocus)
{
    IncomingRules rules;
    rules.nameless = nameless;
    rules.everyPictureConverted = picture.has_value();
    const IncomingFile file = IdentifyIncomingFile(input, rules);
    switch (file.kind) {
    case IncomingKind::PhoneFile:
        if (file.phoneFile->kind != document.kind())
            throw KindMismatch(input, file.phoneFile->kind, document.kind());
        return {true, OpenPhoneFile(document, *file.phoneFile)};
    case IncomingKind::OneBit: PlacePicture(document, *file.picture); return {};
    case IncomingKind::Bitmap:
        if (nameless)
            ImportBitmapContent(document, input);
        else
            ImportBitmap(document, input);
        return {};
    case IncomingKind::Picture: break;
    }
    // Any other picture is converted with the panel's defaults unless
    // options were given.
    const OneBitOptions options = picture.value_or(OneBitOptions{});
    Framing placed = framing;
    placed.fit = options.fit;
    const int width = document.width(), height = document.height();
    ReducedPicture reduced;
    if (autoFocus && placed.fit == Fit::Fill) {
        // The focus from the whole picture's cells, as the panel finds it
        // in the cells it keeps; finer cells only for a zoom that needs them.
        reduced = DecodeReduced(input, width, height, Framing{Fit::Stretch});
        std::tie(placed.focusX, placed.focusY) = FindFocus(reduced, width, height);
        if (!HoldsDetailFor(reduced, width, height, placed)) {
            DecodeControl control;
            control.drawing = reduced.drawing;
            reduced = DecodeReduced(input, width, height, placed, control);
        }
    } else {
        reduced = DecodeReduced(input, width, height, placed);
    }
    const ScaledPicture page = ScaleReduced(reduced, width, height, placed);
    ImportPicture(document, page, options);
    return {};
}

void ExportFrom(PhoneDocument& document, const std::string& output, int frameCount,
                const NetworkCode& network, bool plain)
{
    // The output form is chosen by name alone, in this order: BMP, a one-bit format, then a
    // handset file for any name neither test recognises.
    if (IsBmpName(output)) {
        SaveFile(output, EncodeBmp1(document.width(), document.height(), document.Pixels()));
    } else if (const std::optional<OneBitFormat> format = FormatFromName(output)) {
        // `plain` changes a PBM alone; for every other format it has no effect.
        ExportDocument(document, output,
                       plain && *format == OneBitFormat::Pbm ? OneBitFormat::PlainPbm : *format,
                       network);
    } else {
        WritePhoneFile(document, output, frameCount);
    }
}

namespace {

// Whether OUTPUT names the very file INPUT does (through any link): writing
// it would destroy the input before it is read.
bool IsInputFile(const std::string& input, const std::string& output)
{
    // "-" stands for a stream, so "-" given for both INPUT and OUTPUT is not one file.
    if (input == kStandardStreamName || output == kStandardStreamName)
        return false;
    std::error_code error;
    const std::filesystem::path in = platform::PathFromUtf8(input);
    // With an error code passed, these calls return false instead of throwing, so an OUTPUT that
    // does not exist yet counts as different. Testing for a regular file first lets a device such
    // as /dev/null be named twice.
    return std::filesystem::is_regular_file(in, error) &&
           std::filesystem::equivalent(in, platform::PathFromUtf8(output), error);
}

// A message about INPUT read from standard input names it "-", as it was
// given, and not the copy the readers opened.
std::string Shown(const std::string& text, const std::string& copy)
{
    // An empty copy means INPUT was not standard input. The return is also needed by the loop
    // below: an empty search text is found at every position, and `from` would never move on.
    if (copy.empty())
        return text;
    std::string shown;
    std::size_t from = 0;
    for (auto at = text.find(copy); at != std::string::npos; at = text.find(copy, from)) {
        // With copy "/tmp/a" and text "Cannot open file /tmp/a.", the match is at 17, the 17
        // characters before it and "-" are appended, and `from` becomes 23. The final append adds
        // the "." that is left.
        shown.append(text, from, at - from).append(kStandardStreamName);
        from = at + copy.size();
    }
    return shown.append(text, from);
}

}  // namespace

int RunConvert(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    const ParsedArgs parsed = ParseConvertArgs(args);
    if (parsed.help) {
        out << ConvertUsage();
        return kConvertOk;
    }
    if (!parsed.request) {
        err << "tamvero-convert: " << parsed.error << "\n" << ConvertUsageHint();
        return kConvertBadUsage;
    }
    const ConvertRequest& request = *parsed.request;
    if (IsInputFile(request.input, request.output)) {
        err << "tamvero-convert: " << request.output << ": "
            << WithFullStop(MessageText(Fault::OutputIsInput, request.output, 0)) << "\n";
        return kConvertFailed;
    }
    std::optional<platform::StandardInputCopy> standardInput;
    std::string input = request.input;
    try {
        if (input == kStandardStreamName) {
            try {
                standardInput.emplace();
            } catch (const platform::SystemError& e) {
                throw IoError(Fault::SystemError, input, e.number());
            }
            input = standardInput->Path();
        }
        DocumentKind kind = DocumentKind::PictureMessage;
        if (request.kind) {
            kind = *request.kind;
        } else if (const std::optional<PhoneFileContents> file = ProbePhoneFile(input)) {
            kind = file->kind;
        } else {
            throw IoError(Fault::NotAPhoneFile, input);
        }
        PhoneDocument document(kind);
        const LoadedInput loaded =
            LoadInto(document, input, request.picture,
                     {Fit::Inside, request.zoomPercent, request.offsetX, request.offsetY},
                     standardInput.has_value(), request.autoFocus);
        // The frame count is stored only by the kinds that have one.
        const int frameCount =
            request.frames && HasFrameCount(kind)
                ? *request.frames
                : (loaded.phoneFile ? loaded.frameCount : DefaultFrameCount(kind));
        try {
            ExportFrom(document, request.output, frameCount, request.network, request.plain);
        } catch (const IoError& e) {
            // A write error names OUTPUT, as command-line tools do.
            err << "tamvero-convert: " << request.output << ": " << WithFullStop(e.what()) << "\n";
            return kConvertFailed;
        }
    } catch (const Error& e) {  // PictureError, IoError, KindMismatch
        err << Shown(WithFullStop(e.what()), standardInput ? input : "") << "\n";
        return kConvertFailed;
    }
    return kConvertOk;
}

}  // namespace tamvero
