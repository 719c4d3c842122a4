// tamvero-convert: see ConvertCommand.h.
#include "ConvertCommand.h"

#include <exception>
#include <iostream>

int main(int argc, char** argv)
{
    try {
        return tamvero::RunConvert(std::vector<std::string>(argv + 1, argv + argc), std::cout,
                                   std::cerr);
    } catch (const std::exception& e) {  // out of memory and the like
        std::cerr << "tamvero-convert: " << e.what() << "\n";
        return tamvero::kConvertFailed;
    }
}
