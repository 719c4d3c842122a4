// The tone-and-detail search at a structure weight given directly, for
// bench/photos/measure.py --frontier: reads a grey picture (binary PGM) on
// standard input, starts from its serpentine Floyd-Steinberg as the
// converter does, and writes the page (binary PGM, 0 and 255) to standard
// output.
//
//     search_frontier WEIGHT [ANNEAL_SWEEPS [HOT_TEMPERATURE]] < grey.pgm > page.pgm

#include "Dither.h"
#include "Annealing.h"
#include "ToneAndDetail.h"

#include <cstdint>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

namespace {

std::size_t Size(int n) { return static_cast<std::size_t>(n); }

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 4) {
        std::cerr << "usage: search_frontier WEIGHT [ANNEAL_SWEEPS [HOT_TEMPERATURE]]\n";
        return 2;
    }
    try {
        const double weight = std::stod(argv[1]);
        const int sweeps = argc > 2 ? std::stoi(argv[2]) : 0;
        const double hot = argc > 3 ? std::stod(argv[3]) : 2000;
        std::string magic;
        int width = 0, height = 0, maxval = 0;
        std::cin >> magic >> width >> height >> maxval;
        std::cin.get();
        if (!std::cin || magic != "P5" || maxval != 255 || width <= 0 || height <= 0) {
            std::cerr << "search_frontier: standard input is not an 8-bit binary PGM\n";
            return 2;
        }
        tamvero::ScaledPicture picture;
        picture.width = width;
        picture.height = height;
        picture.grey.resize(Size(width) * Size(height));
        std::cin.read(reinterpret_cast<char*>(picture.grey.data()),
                      static_cast<std::streamsize>(picture.grey.size()));
        if (!std::cin) {
            std::cerr << "search_frontier: the PGM is cut short\n";
            return 2;
        }
        picture.covered.assign(picture.grey.size(), 1);
        tamvero::OneBitOptions diffusion;
        diffusion.method = tamvero::DitherMethod::FloydSteinberg;
        // The smooth areas keep their dots apart, as Dither's search does.
        std::vector<std::uint8_t> fixed(picture.grey.size(), tamvero::kSearched);
        tamvero::MarkSmoothAreas(width, height, picture.grey, fixed);
        const std::vector<std::uint8_t> black = tamvero::bench::SearchWithStructureWeight(
            width, height, picture.grey, fixed, tamvero::Dither(picture, diffusion), weight, sweeps,
            hot);
        std::cout << "P5\n" << width << ' ' << height << "\n255\n";
        for (const std::uint8_t b : black)
            std::cout.put(b != 0 ? '\0' : '\xff');
        return std::cout ? 0 : 1;
    } catch (const std::exception& e) {
        std::cerr << "search_frontier: " << e.what() << '\n';
        return 2;
    }
}
