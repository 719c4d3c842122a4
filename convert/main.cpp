// tamvero-convert: see ConvertCommand.h.
#include "Console.h"
#include "ConvertCommand.h"
#include "FileSystem.h"
#include "Messages.h"
#include "StandardStreams.h"

#include <cerrno>

#include <exception>

namespace {

int Run(std::vector<std::string> args)
{
    std::ostream& out = tamvero::platform::StandardOutput();
    std::ostream& err = tamvero::platform::StandardError();
    tamvero::platform::IgnoreWriteSignals();
    int status = tamvero::kConvertFailed;
    try {
        status = tamvero::RunConvert(args, out, err);
    } catch (const std::exception& e) {  // out of memory, a bug: no library's own words
        err << "tamvero-convert: "
            << tamvero::WithFullStop(tamvero::FailureText(e, tamvero::Task::Convert)) << "\n";
    } catch (...) {
        err << "tamvero-convert: "
            << tamvero::WithFullStop(tamvero::UnknownFailureText(tamvero::Task::Convert)) << "\n";
    }
    errno = 0;
    // Text that did not reach standard output (--help > /dev/full) is a
    // failure like any other write.
    if (!out.flush() && status == tamvero::kConvertOk) {
        err << "tamvero-convert: standard output: "
            << tamvero::WithFullStop(tamvero::IoErrorMessage(errno != 0 ? errno : EIO)) << "\n";
        status = tamvero::kConvertFailed;
    }
    return status;
}

}  // namespace

#ifdef _WIN32
// Windows hands narrow arguments over in the ANSI code page, which loses every
// name outside it; the wide ones become the UTF-8 the program keeps.
int wmain(int argc, wchar_t** argv)
{
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(tamvero::platform::Utf8FromPath(std::filesystem::path(argv[i])));
    return Run(std::move(args));
}
#else
int main(int argc, char** argv) { return Run(std::vector<std::string>(argv + 1, argv + argc)); }
#endif
