#pragma once
// The picture as Import picture keeps it between decoding and the page: area
// averaged, while it is decoded, into a grid of cells in linear light,
// transparent parts already white. Its size depends on the page, never on
// the picture's: the whole picture in about four cells per page pixel of
// "Fill" each way, whatever the fit, so that every fit, zoom-out and offset
// is scaled from it (ScaleReduced) without reading the file again. Only a framing that
// magnifies more (a zoom in, Actual size) needs finer cells, and keeps them
// for the part of the picture around the page (HoldsDetailFor says when).
//
// The cells lie on one grid over the whole upright picture, fixed by the
// picture's size, the page and the level of detail: a cell has the same
// value in every intermediate that holds it, so a framing scaled from a kept
// intermediate gives the same bytes as from one decoded for it, which is
// what the converter does.

#include "RowSink.h"
#include "ScaleToArea.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace tamvero {

inline constexpr int kCentredFocus = 500;

// Where the picture goes on the page: the fit, then a zoom about the page's
// centre from the fit's placement, then a move in page pixels (the editor's
// drag and wheel, the converter's --zoom and --offset).
struct Framing {
    Fit fit = Fit::Inside;
    int zoomPercent = 100;  // 100 is the fit's own placement; at least 1
    int offsetX = 0;        // page pixels to the right
    int offsetY = 0;        // page pixels down
    // The point "Fill" centres its crop on, in thousandths of the picture's
    // width and height (FindFocus; 500, 500 is the picture's centre).
    int focusX = kCentredFocus;
    int focusY = kCentredFocus;

    bool operator==(const Framing&) const = default;
};

inline constexpr int kMinZoomPercent = 10;
inline constexpr int kMaxZoomPercent = 1600;

// How a page row or column maps onto the upright picture: page coordinate u
// (pixel u spans [u, u + 1)) lies at picture coordinate start + u * step.
// Page pixels first .. first + count - 1 are covered by the picture; the
// others stay white.
struct AxisMapping {
    double start = 0;
    double step = 1;
    int first = 0;
    int count = 0;
};

struct PageMapping {
    AxisMapping x;
    AxisMapping y;
};

// The mapping of a framing, for a pictureWidth x pictureHeight upright
// picture on a pageWidth x pageHeight page. With zoom 100 and no offset it
// is exactly the fit's placement (PlaceFit).
PageMapping MapPage(int pictureWidth, int pictureHeight, int pageWidth, int pageHeight,
                    const Framing& framing);

// The grid: each cell covers cellWidth x cellHeight picture pixels (the last
// ones fewer, at the picture's edge); cells left .. left + columns - 1 and
// top .. top + rows - 1 are kept.
struct CellGrid {
    int cellWidth = 1;
    int cellHeight = 1;
    int left = 0;
    int top = 0;
    int columns = 0;
    int rows = 0;

    bool operator==(const CellGrid&) const = default;
};

// The grid a framing is decoded into. Level 1: cells of a quarter of what a
// page pixel spans under "Fill" (or a sixteenth of what it spans with the
// picture stretched onto the page, where that is more), rounded, kept for
// the whole picture; it serves every framing by which a page pixel spans
// more than two of them each way. A framing that magnifies more takes level
// 2, 4, ... (cells halved at each, until a page pixel spans more than two or
// they are single pixels), kept for the part of the picture on the page and
// a quarter of a page around it. The cells are rounded down to a multiple of
// `unit`, the reduction the decoder chose (1 for all but a JPEG decoded
// smaller).
CellGrid PlanCells(int pictureWidth, int pictureHeight, int pageWidth, int pageHeight,
                   const Framing& framing, int unit = 1);

struct ReducedPicture {
    int pictureWidth = 0;  // the upright picture's full size, in picture pixels
    int pictureHeight = 0;
    int unit = 1;                 // the decoder's reduction, which the cell sizes are multiples of
    bool decoderReduces = false;  // its decoder can decode smaller (asked MaxReduction)
    CellGrid grid;
    std::vector<float> light;  // columns * rows cells, row-major: mean linear light, 1 = white
    // The same cells' mean chroma (each pixel's spread of red, green and
    // blue, 0 to 255) for FindFocus: kept in the whole picture's cells of a
    // colour picture, else empty (grey).
    std::vector<float> chroma;
    // Whether the picture is a drawing (a logo, text, line art) rather than a
    // photo (CellsLookLikeDrawing of the whole picture's cells), decided once
    // per picture: set by the whole picture's intermediate; finer cells for a
    // part of it take it from there (DecodeReduced, ReducePicture), so that a
    // crop never changes the method.
    std::optional<bool> drawing;
};

// Whether cells look like a drawing: most of them hold one of a few exact
// values (the flat areas of a logo or text), which no photo does however
// low its contrast; a smooth gradient spreads over as many values as it
// has cells across.
bool CellsLookLikeDrawing(const std::vector<float>& light);

// Whether `reduced` holds the cells the framing needs at the framing's
// level of detail; when not, decode the file again for it.
bool HoldsDetailFor(const ReducedPicture& reduced, int pageWidth, int pageHeight,
                    const Framing& framing);

// The page from the intermediate. Throws std::invalid_argument for a page
// size that is not positive.
ScaledPicture ScaleReduced(const ReducedPicture& reduced, int pageWidth, int pageHeight,
                           const Framing& framing);

// How the delivered coordinates along one axis fall into the kept cells:
// runs of `cell` coordinates, counted from the far end when mirrored. The
// index is computed for each run, never looked up in a table per coordinate,
// so that what the sink holds depends on the grid alone, whatever the
// picture's declared width or height.
struct AxisCells {
    std::int64_t size = 0;  // delivered coordinates
    std::int64_t cell = 1;  // delivered coordinates per cell
    bool mirrored = false;
    std::int64_t first = 0;  // the first kept cell
    std::int64_t count = 0;  // kept cells
    std::int64_t scale = 1;  // a kept cell's step in the index: 1 across, columns down

    // Coordinate v's part of a cell's index; -1 off the kept cells.
    std::int64_t Part(std::int64_t v) const;
    // The end of the run of coordinates from v on with v's part.
    std::int64_t RunEnd(std::int64_t v) const;
    // The coordinates that fall into kept cells, [begin, end).
    std::pair<std::int64_t, std::int64_t> Kept() const;
};

// What a reducing sink keeps of the whole picture's cells besides their
// light: their chroma too (for FindFocus), or, for a decoding that only
// asks the verdict, the light alone.
enum class CellsKept { LightAndChroma, Light };

// A RowSink that folds each row into the cells as it arrives. Begin plans
// the grid (PlanCells) for the upright picture; Take gives the result once
// every pixel has arrived.
class ReducingSink : public RowSink {
public:
    ReducingSink(int pageWidth, int pageHeight, const Framing& framing,
                 CellsKept kept = CellsKept::LightAndChroma);

    int MaxReduction(const PictureInfo& info) override;
    void Begin(const PictureInfo& info, int reduction) override;
    bool WantsRow(int y) const override;
    std::pair<int, int> WantedSpan(int height) const override;
    void Row(int y, const std::uint8_t* pixels) override;
    void Pixels(int y, int x, int step, int count, const std::uint8_t* pixels) override;
    void SameRows(int begin, int end, const std::uint8_t* row) override;
    void Repeat(int y, int x, int count, const std::uint8_t* pixels, int piece) override;

    // Whether every pixel of the wanted rows has arrived, each once.
    bool Complete() const;
    ReducedPicture Take();

private:
    int pageWidth_;
    int pageHeight_;
    Framing framing_;
    CellsKept kept_;
    PictureInfo info_;
    int reduction_ = 1;
    bool asked_ = false;
    int deliveredWidth_ = 0;
    int deliveredHeight_ = 0;
    ReducedPicture result_;
    std::vector<double> sums_;
    AxisCells columns_;           // delivered columns: their part of a cell's index
    AxisCells rows_;              // delivered rows: the same
    std::uint64_t expected_ = 0;  // pixels of the wanted rows
    std::uint64_t arrived_ = 0;

    bool whole_ = false;  // the whole picture's cells, stretched
    // Empty unless kept (ReducedPicture::chroma): in a float, exact for an
    // opaque picture's cells of up to 65,793 pixels, and a weight beyond.
    std::vector<float> chromaSums_;
};

// Where "Fill" on a pageWidth x pageHeight page centres its crop by default:
// on what stands out rather than the picture's middle, so that an upright
// portrait on a wide page keeps its face. `whole` holds the whole picture's
// cells (HoldsDetailFor a Stretch framing). Each cell's weight is its
// contrast with its neighbours (the sum of the differences across and down,
// in 255ths of the square root of the light, close to sRGB's grey levels),
// below 8 counted as none so that grain and gentle gradients weigh nothing,
// times (32 + its chroma) / 32, so that a colourful subject outweighs a
// dull background;
// the weights are summed across the cropped axis and of the crop-sized
// windows the one holding the most, nearest the centre among equals, is
// chosen (where rows are cut, a row weighs less the lower it lies: heads
// are high); the crop is then centred on the centroid of the weights in it.
// A plain picture, where the middle window holds as much as any, stays
// exactly centred. A correctly rounded root a cell, integer sums and one
// division: every build picks the same place. Returns the centre when
// "Fill" crops nothing.
std::pair<int, int> FindFocus(const ReducedPicture& whole, int pageWidth, int pageHeight);

// The same for a picture already in memory (the editor's paste); the
// verdict `drawing` is always set, from the whole picture's cells.
ReducedPicture ReducePicture(const PixelBuffer& picture, int pageWidth, int pageHeight,
                             const Framing& framing);

}  // namespace tamvero
