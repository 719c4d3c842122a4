// Where "Fill" cuts a picture file on a page, with the focus and evenly, as
// the converter decodes and places it: the crop in picture pixels.
//     focus_crop FILE WIDTH HEIGHT
// prints "auto LEFT TOP WIDTH HEIGHT" and "centre LEFT TOP WIDTH HEIGHT", and
// the whole picture's cells as "grid CELLWIDTH CELLHEIGHT COLUMNS ROWS".
#include "PictureDecoder.h"
#include "ReducedPicture.h"

#include <cstdio>
#include <exception>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: focus_crop FILE WIDTH HEIGHT\n");
        return 2;
    }
    try {
        const int width = std::stoi(argv[2]), height = std::stoi(argv[3]);
        const tamvero::ReducedPicture whole =
            tamvero::DecodeReduced(argv[1], width, height, tamvero::Framing{tamvero::Fit::Stretch});
        const auto [focusX, focusY] = tamvero::FindFocus(whole, width, height);
        const tamvero::CellGrid& g = whole.grid;
        std::printf("grid %d %d %d %d\n", g.cellWidth, g.cellHeight, g.columns, g.rows);
        for (const bool automatic : {true, false}) {
            const tamvero::FitPlacement p =
                tamvero::PlaceFit(whole.pictureWidth, whole.pictureHeight, width, height,
                                  tamvero::Fit::Fill, automatic ? focusX : tamvero::kCentredFocus,
                                  automatic ? focusY : tamvero::kCentredFocus);
            std::printf("%s %.2f %.2f %.2f %.2f\n", automatic ? "auto" : "centre", p.sourceLeft,
                        p.sourceTop, p.sourceWidth, p.sourceHeight);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
