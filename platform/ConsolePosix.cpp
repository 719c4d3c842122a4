/*
 * Hands out the C++ library's own streams, adding no conversion.
 */
#include "Console.h"

#include <iostream>

namespace tamvero::platform {

std::ostream& StandardOutput() { return std::cout; }
std::ostream& StandardError() { return std::cerr; }

}  // namespace tamvero::platform
