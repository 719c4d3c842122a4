// tamvero-convert: see ConvertCommand.h.
#include "ConvertCommand.h"
#include "FileSystem.h"

#include <exception>
#include <iostream>

namespace {

int Run(std::vector<std::string> args)
{
    try {
        return tamvero::RunConvert(args, std::cout, std::cerr);
    } catch (const std::exception& e) {  // out of memory and the like
        std::cerr << "tamvero-convert: " << e.what() << "\n";
        return tamvero::kConvertFailed;
    }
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
