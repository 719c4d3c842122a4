#include "ReducedPicture.h"

#include "LinearLight.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <utility>

namespace tamvero {

namespace {

std::size_t Size(int n) { return static_cast<std::size_t>(n); }

int FloorToInt(double v) { return static_cast<int>(std::floor(v)); }

// One axis of MapPage.
AxisMapping MapAxis(double fitLeft, double fitWidth, double sourceLeft, double sourceWidth,
                    int pictureSize, int pageSize, double zoom, int offset)
{
    AxisMapping m;
    const double k = sourceWidth / fitWidth;  // picture pixels per page pixel in the fit
    const double centre = pageSize / 2.0;
    m.step = k / zoom;
    m.start = sourceLeft + (centre - (centre + offset) / zoom - fitLeft) * k;
    // A page pixel is covered when its centre lies on the picture.
    const double first = std::ceil(-m.start / m.step - 0.5);
    const double end = std::ceil((pictureSize - m.start) / m.step - 0.5);
    const double lo = std::clamp(first, 0.0, static_cast<double>(pageSize));
    const double hi = std::clamp(end, lo, static_cast<double>(pageSize));
    m.first = static_cast<int>(lo);
    m.count = static_cast<int>(hi) - m.first;
    return m;
}

// Page pixel u's share of the cells along one axis: cells from `first` on,
// each with the fraction of the page pixel it covers (summing to 1).
struct Footprint {
    int first = 0;
    std::vector<float> weights;
};

int CellCount(int pictureSize, int cell) { return (pictureSize + cell - 1) / cell; }

std::vector<Footprint> Footprints(const AxisMapping& m, int pictureSize, int cell)
{
    std::vector<Footprint> result(Size(m.count));
    const double size = pictureSize;
    const int cells = CellCount(pictureSize, cell);
    for (int i = 0; i < m.count; ++i) {
        const int u = m.first + i;
        const double from = std::clamp(m.start + u * m.step, 0.0, size);
        const double to = std::clamp(m.start + (u + 1) * m.step, from, size);
        Footprint& f = result[Size(i)];
        f.first = std::min(FloorToInt(from / cell), cells - 1);
        const int last =
            std::min(std::max(f.first, static_cast<int>(std::ceil(to / cell)) - 1), cells - 1);
        double total = 0;
        for (int c = f.first; c <= last; ++c) {
            const double cellFrom = static_cast<double>(c) * cell;
            const double cellTo = std::min(cellFrom + cell, size);
            const double overlap = std::max(std::min(to, cellTo) - std::max(from, cellFrom), 0.0);
            f.weights.push_back(static_cast<float>(overlap));
            total += overlap;
        }
        if (total <= 0) {  // an empty interval at the edge: take the cell itself
            f.weights.assign(1, 1.0f);
            total = 1;
        }
        for (float& w : f.weights)
            w = static_cast<float>(w / total);
    }
    return result;
}

// The cells [first, end) that the footprints read.
std::pair<int, int> CellsRead(const std::vector<Footprint>& footprints)
{
    if (footprints.empty())
        return {0, 0};
    int first = footprints.front().first;
    int end = first;
    for (const Footprint& f : footprints) {
        first = std::min(first, f.first);
        end = std::max(end, f.first + static_cast<int>(f.weights.size()));
    }
    return {first, end};
}

int PowerOfTwoAtMost(int n)
{
    int p = 1;
    while (p * 2 <= n)
        p *= 2;
    return p;
}

struct CellSizes {
    int width = 1;
    int height = 1;

    bool operator==(const CellSizes&) const = default;
};

// The grid does not depend on the fit. Level 1's cells are a quarter of
// what a page pixel spans under "Fill" (the fit that shows the picture
// largest), or a sixteenth of what it spans stretched where that is more
// (a picture far from the page's proportions), so that the whole picture
// fits in at most about 4 x 16 cells per page pixel and every fit, zoom-out
// and move is scaled from the same cells. A framing by which a page pixel
// spans no more than two of them either way (a zoom in, Actual size on a
// large picture, "Fill" on a picture more than 8 times wider than the
// page's proportions) takes level 2, 4, ...: the first at which it spans
// more than two, or the cells are single pixels.
struct BaseCells {
    double width;
    double height;
};

BaseCells Base(int pictureWidth, int pictureHeight, int pageWidth, int pageHeight)
{
    const double stretchedX = static_cast<double>(pictureWidth) / pageWidth;
    const double stretchedY = static_cast<double>(pictureHeight) / pageHeight;
    const double filled = std::min(stretchedX, stretchedY);
    return {std::max(filled / 4, stretchedX / 16), std::max(filled / 4, stretchedY / 16)};
}

int CellAt(double base, double level)
{
    return std::max(1, static_cast<int>(std::lround(std::min(base / level, 1e9))));
}

double Level(int pictureWidth, int pictureHeight, int pageWidth, int pageHeight,
             const PageMapping& m)
{
    const BaseCells base = Base(pictureWidth, pictureHeight, pageWidth, pageHeight);
    const auto enough = [](double step, int cell) { return cell == 1 || step > 2.0 * cell; };
    double level = 1;
    while (level < 1e9 && !(enough(m.x.step, CellAt(base.width, level)) &&
                            enough(m.y.step, CellAt(base.height, level))))
        level *= 2;
    return level;
}

CellSizes CellsAtLevel(int pictureWidth, int pictureHeight, int pageWidth, int pageHeight,
                       double level, int unit)
{
    const BaseCells base = Base(pictureWidth, pictureHeight, pageWidth, pageHeight);
    const int w = CellAt(base.width, level);
    const int h = CellAt(base.height, level);
    return {std::max(w / unit * unit, unit), std::max(h / unit * unit, unit)};
}

// The cells a framing is decoded into, rounded down to a multiple of
// `unit`, the reduction a decoder chose (a JPEG decoded at 1/2, 1/4 or 1/8
// then fills whole cells); `whole` says whether they are level 1's, which
// are kept for the whole picture.
CellSizes CellSizesFor(int pictureWidth, int pictureHeight, int pageWidth, int pageHeight,
                       const Framing& framing, int unit, bool* whole = nullptr)
{
    const PageMapping m = MapPage(pictureWidth, pictureHeight, pageWidth, pageHeight, framing);
    const double level = Level(pictureWidth, pictureHeight, pageWidth, pageHeight, m);
    const CellSizes cells =
        CellsAtLevel(pictureWidth, pictureHeight, pageWidth, pageHeight, level, unit);
    if (whole != nullptr)
        *whole = cells == CellsAtLevel(pictureWidth, pictureHeight, pageWidth, pageHeight, 1, unit);
    return cells;
}

// The largest reduction the cells allow: a power of two up to 8 that fits
// both ways.
int ReductionFor(CellSizes cells)
{
    return std::min(PowerOfTwoAtMost(std::min(cells.width, 8)),
                    PowerOfTwoAtMost(std::min(cells.height, 8)));
}

void CheckPage(int pageWidth, int pageHeight)
{
    if (pageWidth <= 0 || pageHeight <= 0)
        throw std::invalid_argument("the page size must be positive");
}

}  // namespace

PageMapping MapPage(int pictureWidth, int pictureHeight, int pageWidth, int pageHeight,
                    const Framing& framing)
{
    const FitPlacement p = PlaceFit(pictureWidth, pictureHeight, pageWidth, pageHeight, framing.fit,
                                    framing.focusX, framing.focusY);
    const double zoom = std::clamp(framing.zoomPercent, 1, 100000) / 100.0;
    return {MapAxis(p.left, p.width, p.sourceLeft, p.sourceWidth, pictureWidth, pageWidth, zoom,
                    framing.offsetX),
            MapAxis(p.top, p.height, p.sourceTop, p.sourceHeight, pictureHeight, pageHeight, zoom,
                    framing.offsetY)};
}

CellGrid PlanCells(int pictureWidth, int pictureHeight, int pageWidth, int pageHeight,
                   const Framing& framing, int unit)
{
    CheckPage(pageWidth, pageHeight);
    bool whole = false;
    const CellSizes cells =
        CellSizesFor(pictureWidth, pictureHeight, pageWidth, pageHeight, framing, unit, &whole);
    if (whole)
        return {cells.width,
                cells.height,
                0,
                0,
                CellCount(pictureWidth, cells.width),
                CellCount(pictureHeight, cells.height)};
    const PageMapping m = MapPage(pictureWidth, pictureHeight, pageWidth, pageHeight, framing);
    // Finer cells only for what the page reads, and a quarter of a page of
    // picture around it, so that a small move needs no new reading.
    const auto keep = [](const AxisMapping& axis, int pictureSize, int pageSize, int cell) {
        const std::pair<int, int> read = CellsRead(Footprints(axis, pictureSize, cell));
        if (read.first == read.second)
            return read;
        const double margin = pageSize * axis.step / 4 / cell;
        const int first = std::max(0, read.first - static_cast<int>(std::ceil(margin)));
        const int end = std::min(CellCount(pictureSize, cell),
                                 read.second + static_cast<int>(std::ceil(margin)));
        return std::pair<int, int>{first, end};
    };
    const auto [left, right] = keep(m.x, pictureWidth, pageWidth, cells.width);
    const auto [top, bottom] = keep(m.y, pictureHeight, pageHeight, cells.height);
    return {cells.width, cells.height, left, top, right - left, bottom - top};
}

bool HoldsDetailFor(const ReducedPicture& reduced, int pageWidth, int pageHeight,
                    const Framing& framing)
{
    CheckPage(pageWidth, pageHeight);
    // The cells a fresh decoding for the framing would make: a decoder that
    // decodes smaller takes the largest reduction the cells allow.
    const int unit = reduced.decoderReduces
                         ? ReductionFor(CellSizesFor(reduced.pictureWidth, reduced.pictureHeight,
                                                     pageWidth, pageHeight, framing, 1))
                         : 1;
    if (unit != reduced.unit)
        return false;
    const CellSizes cells = CellSizesFor(reduced.pictureWidth, reduced.pictureHeight, pageWidth,
                                         pageHeight, framing, unit);
    const CellGrid& g = reduced.grid;
    if (cells.width != g.cellWidth || cells.height != g.cellHeight)
        return false;
    const PageMapping m =
        MapPage(reduced.pictureWidth, reduced.pictureHeight, pageWidth, pageHeight, framing);
    const auto inside = [](std::pair<int, int> read, int first, int count) {
        return read.first == read.second || (read.first >= first && read.second <= first + count);
    };
    return inside(CellsRead(Footprints(m.x, reduced.pictureWidth, g.cellWidth)), g.left,
                  g.columns) &&
           inside(CellsRead(Footprints(m.y, reduced.pictureHeight, g.cellHeight)), g.top, g.rows);
}

ScaledPicture ScaleReduced(const ReducedPicture& reduced, int pageWidth, int pageHeight,
                           const Framing& framing)
{
    CheckPage(pageWidth, pageHeight);
    const CellGrid& g = reduced.grid;
    const PageMapping m =
        MapPage(reduced.pictureWidth, reduced.pictureHeight, pageWidth, pageHeight, framing);
    const std::vector<Footprint> columns = Footprints(m.x, reduced.pictureWidth, g.cellWidth);
    const std::vector<Footprint> rows = Footprints(m.y, reduced.pictureHeight, g.cellHeight);
    const auto [readLeft, readRight] = CellsRead(columns);
    const auto [readTop, readBottom] = CellsRead(rows);
    if (!columns.empty() && !rows.empty() &&
        (readLeft < g.left || readRight > g.left + g.columns || readTop < g.top ||
         readBottom > g.top + g.rows))
        throw std::invalid_argument("ScaleReduced: the framing needs cells that are not kept");

    ScaledPicture result;
    result.width = pageWidth;
    result.height = pageHeight;
    result.grey.assign(Size(pageWidth) * Size(pageHeight), 255);
    result.covered.assign(Size(pageWidth) * Size(pageHeight), 0);
    result.drawing = reduced.drawing.value_or(false);
    if (columns.empty() || rows.empty())
        return result;

    // Across first, for the cell rows the page reads, then down.
    const int cellRows = readBottom - readTop;
    std::vector<float> across(Size(cellRows) * columns.size());
    for (int r = 0; r < cellRows; ++r) {
        const float* cells =
            reduced.light.data() + Size(readTop + r - g.top) * Size(g.columns) - Size(g.left);
        float* out = across.data() + Size(r) * columns.size();
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const Footprint& f = columns[i];
            float sum = 0;
            for (std::size_t k = 0; k < f.weights.size(); ++k)
                sum += f.weights[k] * cells[Size(f.first) + k];
            out[i] = sum;
        }
    }
    for (std::size_t j = 0; j < rows.size(); ++j) {
        const Footprint& f = rows[j];
        const std::size_t pageRow = Size(m.y.first) + j;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            float sum = 0;
            for (std::size_t k = 0; k < f.weights.size(); ++k)
                sum += f.weights[k] * across[(Size(f.first - readTop) + k) * columns.size() + i];
            const std::size_t at = pageRow * Size(pageWidth) + Size(m.x.first) + i;
            result.grey[at] = EncodeLinear(sum);
            result.covered[at] = 1;
        }
    }
    return result;
}

// ---------------------------------------------------------------------------

std::int64_t AxisCells::Part(std::int64_t v) const
{
    const std::int64_t u = mirrored ? size - 1 - v : v;
    const std::int64_t c = u / cell - first;
    return c >= 0 && c < count ? c * scale : -1;
}

std::int64_t AxisCells::RunEnd(std::int64_t v) const
{
    const std::int64_t u = mirrored ? size - 1 - v : v;
    const std::int64_t c = u / cell;
    // The upright coordinates [lo, hi) with u's part: its cell, or all
    // before or after the kept cells.
    std::int64_t lo = c * cell;
    std::int64_t hi = lo + cell;
    if (c < first) {
        lo = 0;
        hi = first * cell;
    } else if (c >= first + count) {
        lo = (first + count) * cell;
        hi = size;
    }
    return mirrored ? size - lo : std::min(hi, size);
}

std::pair<std::int64_t, std::int64_t> AxisCells::Kept() const
{
    const std::int64_t lo = std::min(first * cell, size);
    const std::int64_t hi = std::min((first + count) * cell, size);
    return mirrored ? std::pair{size - hi, size - lo} : std::pair{lo, hi};
}

ReducingSink::ReducingSink(int pageWidth, int pageHeight, const Framing& framing, CellsKept kept)
    : pageWidth_(pageWidth),
      pageHeight_(pageHeight),
      framing_(framing),
      kept_(kept)
{
    CheckPage(pageWidth, pageHeight);
}

namespace {

int UprightWidth(const PictureInfo& info)
{
    return SwapsSides(info.orientation) ? info.height : info.width;
}

int UprightHeight(const PictureInfo& info)
{
    return SwapsSides(info.orientation) ? info.width : info.height;
}

void CheckInfo(const PictureInfo& info)
{
    if (info.width <= 0 || info.height <= 0)
        throw std::invalid_argument("a picture's size must be positive");
}

}  // namespace

int ReducingSink::MaxReduction(const PictureInfo& info)
{
    CheckInfo(info);
    asked_ = true;
    CheckPage(pageWidth_, pageHeight_);
    return ReductionFor(CellSizesFor(UprightWidth(info), UprightHeight(info), pageWidth_,
                                     pageHeight_, framing_, 1));
}

void ReducingSink::Begin(const PictureInfo& info, int reduction)
{
    CheckInfo(info);
    const int allowed = ReductionFor(CellSizesFor(UprightWidth(info), UprightHeight(info),
                                                  pageWidth_, pageHeight_, framing_, 1));
    if (reduction < 1 || reduction > allowed)
        throw std::invalid_argument("ReducingSink: reduction beyond what was allowed");
    info_ = info;
    reduction_ = reduction;
    result_ = {};
    result_.pictureWidth = UprightWidth(info);
    result_.pictureHeight = UprightHeight(info);
    result_.unit = reduction;
    result_.decoderReduces = asked_;
    const CellGrid g = PlanCells(result_.pictureWidth, result_.pictureHeight, pageWidth_,
                                 pageHeight_, framing_, reduction);
    result_.grid = g;
    sums_.assign(Size(g.columns) * Size(g.rows), 0.0);
    // How colourful each cell is, for FindFocus: only in the whole
    // picture's cells, which it reads, and only where there is colour.
    whole_ = g == PlanCells(result_.pictureWidth, result_.pictureHeight, pageWidth_, pageHeight_,
                            Framing{Fit::Stretch}, reduction);
    const bool colour = info.format == PixelFormat::Rgb || info.format == PixelFormat::Rgba;
    const bool chroma = whole_ && colour && kept_ == CellsKept::LightAndChroma;
    chromaSums_.assign(chroma ? sums_.size() : 0, 0.0f);

    deliveredWidth_ = ReducedSize(info.width, reduction);
    deliveredHeight_ = ReducedSize(info.height, reduction);
    // Cells in delivered pixels.
    const int cellX = g.cellWidth / reduction;
    const int cellY = g.cellHeight / reduction;
    const bool swap = SwapsSides(info.orientation);
    const int uprightW = swap ? deliveredHeight_ : deliveredWidth_;
    const int uprightH = swap ? deliveredWidth_ : deliveredHeight_;
    bool mirrorX = false, mirrorY = false;  // of the upright axes
    switch (info.orientation) {
    case Orientation::Normal:
    case Orientation::Transpose: break;
    case Orientation::MirrorHorizontal: mirrorX = true; break;
    case Orientation::Rotate180:
    case Orientation::Transverse: mirrorX = mirrorY = true; break;
    case Orientation::MirrorVertical: mirrorY = true; break;
    case Orientation::Rotate90: mirrorX = true; break;
    case Orientation::Rotate270: mirrorY = true; break;
    }
    // Delivered columns run along the upright rows when the sides swap.
    const AxisCells across{uprightW, cellX, mirrorX, g.left, g.columns, 1};
    const AxisCells down{uprightH, cellY, mirrorY, g.top, g.rows, g.columns};
    columns_ = swap ? down : across;
    rows_ = swap ? across : down;
    // A grid without a cell (the picture wholly off the page on one axis)
    // wants no row, whichever axis it is: a delivered row may run along the
    // empty one when the sides swap, and there are no sums to add it to.
    if (sums_.empty())
        rows_.count = columns_.count = 0;
    const auto [begin, end] = rows_.Kept();
    expected_ =
        static_cast<std::uint64_t>(end - begin) * static_cast<std::uint64_t>(deliveredWidth_);
    arrived_ = 0;
}

bool ReducingSink::WantsRow(int y) const
{
    return y >= 0 && y < deliveredHeight_ && rows_.Part(y) >= 0;
}

std::pair<int, int> ReducingSink::WantedSpan(int height) const
{
    if (height != deliveredHeight_)
        return RowSink::WantedSpan(height);
    const auto [begin, end] = rows_.Kept();
    return {static_cast<int>(begin), static_cast<int>(end)};
}

namespace {

// Each 8-bit value's linear light, and its share of a colour's light.
struct LightTables {
    std::array<float, 256> grey, red, green, blue;
};

const LightTables& Tables()
{
    static const LightTables tables = [] {
        LightTables t{};
        const std::array<float, 256>& lin = LinearTable();
        for (std::size_t i = 0; i < 256; ++i) {
            t.grey[i] = lin[i];
            t.red[i] = Luminance(lin[i], 0, 0);
            t.green[i] = Luminance(0, lin[i], 0);
            t.blue[i] = Luminance(0, 0, lin[i]);
        }
        return t;
    }();
    return tables;
}

// The linear light of one pixel, transparent parts white.
template <PixelFormat F>
float PixelLight(const LightTables& t, const std::uint8_t* p)
{
    if constexpr (F == PixelFormat::Grey) {
        return t.grey[p[0]];
    } else if constexpr (F == PixelFormat::GreyAlpha) {
        const float alpha = static_cast<float>(p[1]) / 255.0f;
        return alpha * t.grey[p[0]] + (1.0f - alpha);
    } else {
        const float light = t.red[p[0]] + t.green[p[1]] + t.blue[p[2]];
        if constexpr (F == PixelFormat::Rgba) {
            const float alpha = static_cast<float>(p[3]) / 255.0f;
            return alpha * light + (1.0f - alpha);
        }
        return light;
    }
}

// How colourful one pixel is: the spread of its red, green and blue in 8-bit
// levels (0 for a grey), transparent parts white. A whole number for an
// opaque pixel, so that a cell's sum in a float is exact.
template <PixelFormat F>
float PixelChroma(const std::uint8_t* p)
{
    if constexpr (F == PixelFormat::Rgb || F == PixelFormat::Rgba) {
        const auto spread =
            static_cast<float>(std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}));
        if constexpr (F == PixelFormat::Rgba)
            return static_cast<float>(p[3]) / 255.0f * spread;
        return spread;
    } else {
        (void)p;
        return 0.0f;
    }
}

// The cells' sums: light always, chroma where it is kept (else null).
struct CellSums {
    double* light;
    float* chroma;
};

template <PixelFormat F>
void AddPixels(CellSums sums, const AxisCells& columns, int x, int step, int count,
               const std::uint8_t* pixels)
{
    constexpr std::size_t bytes = BytesPerPixel(F);
    const LightTables& tables = Tables();
    // Neighbouring pixels mostly fall into the same cell: a run of them is
    // summed in a register and added to its cell once.
    std::int64_t v = x;
    for (int i = 0; i < count;) {
        const std::int64_t at = columns.Part(v);
        const std::int64_t end = columns.RunEnd(v);
        const int n =
            static_cast<int>(std::min<std::int64_t>(count - i, (end - v + step - 1) / step));
        if (at >= 0 && sums.chroma != nullptr) {
            float run = 0, chroma = 0;
            for (int k = 0; k < n; ++k, pixels += bytes) {
                run += PixelLight<F>(tables, pixels);
                chroma += PixelChroma<F>(pixels);
            }
            sums.light[at] += run;
            sums.chroma[at] += chroma;
        } else if (at >= 0) {
            float run = 0;
            for (int k = 0; k < n; ++k, pixels += bytes)
                run += PixelLight<F>(tables, pixels);
            sums.light[at] += run;
        } else {
            pixels += bytes * Size(n);
        }
        i += n;
        v += static_cast<std::int64_t>(n) * step;
    }
}

// `count` pixels alike from column x: the same sums as AddPixels gives,
// the float run included, with the pixel's light looked up once.
template <PixelFormat F>
void AddRepeated(CellSums sums, const AxisCells& columns, int x, int count,
                 const std::uint8_t* pixel)
{
    const float light = PixelLight<F>(Tables(), pixel);
    const float chroma = PixelChroma<F>(pixel);
    std::int64_t v = x;
    for (int i = 0; i < count;) {
        const std::int64_t at = columns.Part(v);
        const int n = static_cast<int>(std::min<std::int64_t>(count - i, columns.RunEnd(v) - v));
        if (at >= 0) {
            float run = 0, chromaRun = 0;
            for (int k = 0; k < n; ++k) {
                run += light;
                chromaRun += chroma;
            }
            sums.light[at] += run;
            if (sums.chroma != nullptr)
                sums.chroma[at] += chromaRun;
        }
        i += n;
        v += n;
    }
}

void AddRepeated(PixelFormat format, CellSums sums, const AxisCells& columns, int x, int count,
                 const std::uint8_t* pixel)
{
    switch (format) {
    case PixelFormat::Grey: return AddRepeated<PixelFormat::Grey>(sums, columns, x, count, pixel);
    case PixelFormat::GreyAlpha:
        return AddRepeated<PixelFormat::GreyAlpha>(sums, columns, x, count, pixel);
    case PixelFormat::Rgb: return AddRepeated<PixelFormat::Rgb>(sums, columns, x, count, pixel);
    case PixelFormat::Rgba: return AddRepeated<PixelFormat::Rgba>(sums, columns, x, count, pixel);
    }
}

// The sums from a row's first cell on.
CellSums RowSums(std::vector<double>& light, std::vector<float>& chroma, std::int64_t part)
{
    return {light.data() + part, chroma.empty() ? nullptr : chroma.data() + part};
}

void AddPixels(PixelFormat format, CellSums sums, const AxisCells& columns, int x, int step,
               int count, const std::uint8_t* pixels)
{
    switch (format) {
    case PixelFormat::Grey:
        return AddPixels<PixelFormat::Grey>(sums, columns, x, step, count, pixels);
    case PixelFormat::GreyAlpha:
        return AddPixels<PixelFormat::GreyAlpha>(sums, columns, x, step, count, pixels);
    case PixelFormat::Rgb:
        return AddPixels<PixelFormat::Rgb>(sums, columns, x, step, count, pixels);
    case PixelFormat::Rgba:
        return AddPixels<PixelFormat::Rgba>(sums, columns, x, step, count, pixels);
    }
}

}  // namespace

void ReducingSink::Row(int y, const std::uint8_t* pixels)
{
    if (!WantsRow(y))
        return;
    AddPixels(info_.format, RowSums(sums_, chromaSums_, rows_.Part(y)), columns_, 0, 1,
              deliveredWidth_, pixels);
    arrived_ += static_cast<std::uint64_t>(deliveredWidth_);
}

void ReducingSink::Pixels(int y, int x, int step, int count, const std::uint8_t* pixels)
{
    if (!WantsRow(y) || count <= 0)
        return;
    if (x < 0 || step < 1 || x + static_cast<std::int64_t>(step) * (count - 1) >= deliveredWidth_)
        throw std::invalid_argument("ReducingSink: pixels beyond the row");
    AddPixels(info_.format, RowSums(sums_, chromaSums_, rows_.Part(y)), columns_, x, step, count,
              pixels);
    arrived_ += static_cast<std::uint64_t>(count);
}

void ReducingSink::SameRows(int begin, int end, const std::uint8_t* row)
{
    begin = std::max(begin, 0);
    end = std::min(end, deliveredHeight_);
    // One row's light in each cell it falls into (its part across), then
    // added for each run of rows that share a row of cells, times their
    // number: the work is per run of rows, not per row, and a call's is
    // per kept cell across, not per cell of the grid.
    struct Part {
        std::size_t cell;
        double light;
        float chroma;
    };
    std::vector<Part> across;
    const bool chroma = !chromaSums_.empty();
    bool summed = false;
    for (std::int64_t y = begin; y < end;) {
        const std::int64_t at = rows_.Part(y);
        const std::int64_t next = std::min<std::int64_t>(rows_.RunEnd(y), end);
        if (at >= 0) {
            if (!summed) {
                AxisCells compact = columns_;
                compact.scale = 1;
                const auto cells = static_cast<std::size_t>(compact.count);
                std::vector<double> parts(cells, 0.0);
                std::vector<float> chromaParts(chroma ? cells : 0, 0.0f);
                AddPixels(info_.format,
                          CellSums{parts.data(), chroma ? chromaParts.data() : nullptr}, compact, 0,
                          1, deliveredWidth_, row);
                const auto step = static_cast<std::size_t>(columns_.scale);
                for (std::size_t c = 0; c < cells; ++c)
                    if (parts[c] != 0.0 || (chroma && chromaParts[c] != 0.0f))
                        across.push_back({c * step, parts[c], chroma ? chromaParts[c] : 0.0f});
                summed = true;
            }
            const auto count = static_cast<double>(next - y);
            for (const Part& p : across) {
                sums_[static_cast<std::size_t>(at) + p.cell] += p.light * count;
                if (chroma)
                    chromaSums_[static_cast<std::size_t>(at) + p.cell] +=
                        p.chroma * static_cast<float>(count);
            }
            arrived_ +=
                static_cast<std::uint64_t>(next - y) * static_cast<std::uint64_t>(deliveredWidth_);
        }
        y = next;
    }
}

void ReducingSink::Repeat(int y, int x, int count, const std::uint8_t* pixels, int piece)
{
    (void)piece;
    if (!WantsRow(y) || count <= 0)
        return;
    if (x < 0 || x + static_cast<std::int64_t>(count) > deliveredWidth_)
        throw std::invalid_argument("ReducingSink: pixels beyond the row");
    AddRepeated(info_.format, RowSums(sums_, chromaSums_, rows_.Part(y)), columns_, x, count,
                pixels);
    arrived_ += static_cast<std::uint64_t>(count);
}

bool ReducingSink::Complete() const { return arrived_ == expected_; }

ReducedPicture ReducingSink::Take()
{
    const CellGrid& g = result_.grid;
    const bool swap = SwapsSides(info_.orientation);
    const int uprightW = swap ? deliveredHeight_ : deliveredWidth_;
    const int uprightH = swap ? deliveredWidth_ : deliveredHeight_;
    const int cellX = g.cellWidth / reduction_;
    const int cellY = g.cellHeight / reduction_;
    // Delivered pixels in each kept cell: whole cells but at the picture's edge.
    const auto span = [](int cell, int c, int size) { return std::min(cell, size - c * cell); };
    result_.light.assign(sums_.size(), 1.0f);
    for (int r = 0; r < g.rows; ++r) {
        const int h = span(cellY, g.top + r, uprightH);
        for (int c = 0; c < g.columns; ++c) {
            const int w = span(cellX, g.left + c, uprightW);
            const std::size_t at = Size(r) * Size(g.columns) + Size(c);
            const double pixels = static_cast<double>(w) * h;
            result_.light[at] = static_cast<float>(sums_[at] / pixels);
            if (!chromaSums_.empty())
                chromaSums_[at] = static_cast<float>(chromaSums_[at] / pixels);
        }
    }
    // Released before the verdict, whose sort needs as much: `sums_ = {}`
    // would keep the capacity.
    std::vector<double>().swap(sums_);
    result_.chroma = std::move(chromaSums_);
    chromaSums_ = {};
    // The verdict only from the cells every fit is scaled from (stretched,
    // the picture always takes them), so that every framing gets the same.
    if (whole_)
        result_.drawing = CellsLookLikeDrawing(result_.light);
    return std::move(result_);
}

bool CellsLookLikeDrawing(const std::vector<float>& light)
{
    if (light.empty())
        return true;
    // Equal values side by side: the cells' bit patterns (light is never
    // negative or NaN, so equal patterns are equal values) sorted by three
    // passes of 11 bits, linear in the cells where a comparison sort of the
    // whole picture's cells took longer than Floyd-Steinberg's page. Buckets
    // of 11 bits fit the first-level cache, and a small picture pays for
    // 6,144 counters, not for the 131,072 of two 16-bit passes.
    constexpr int kDigitBits = 11;
    constexpr std::size_t kBuckets = std::size_t{1} << kDigitBits;
    constexpr std::array<int, 3> kShifts = {0, kDigitBits, 2 * kDigitBits};
    std::vector<std::uint32_t> bits(light.size()), other(light.size());
    std::vector<std::size_t> start(kShifts.size() * kBuckets, 0);
    for (std::size_t i = 0; i < light.size(); ++i) {
        std::memcpy(&bits[i], &light[i], sizeof(float));
        for (std::size_t pass = 0; pass < kShifts.size(); ++pass)
            ++start[pass * kBuckets + ((bits[i] >> kShifts[pass]) & (kBuckets - 1))];
    }
    for (std::size_t pass = 0; pass < kShifts.size(); ++pass) {
        std::size_t* const first = start.data() + pass * kBuckets;
        std::size_t at = 0;
        for (std::size_t d = 0; d < kBuckets; ++d)
            at += std::exchange(first[d], at);
        const int shift = kShifts[pass];
        for (const std::uint32_t b : bits)
            other[first[(b >> shift) & (kBuckets - 1)]++] = b;
        bits.swap(other);
    }
    // The cells in the few most frequent exact values: only the longest
    // runs are kept, as a photo has about as many runs as cells.
    constexpr std::size_t kFlatValues = 4;
    std::array<std::size_t, kFlatValues> longest{};  // longest first
    for (std::size_t i = 0; i < bits.size();) {
        std::size_t j = i;
        while (j < bits.size() && bits[j] == bits[i])
            ++j;
        std::size_t run = j - i;
        for (std::size_t& kept : longest)
            if (run > kept)
                std::swap(run, kept);
        i = j;
    }
    std::size_t flat = 0;
    for (const std::size_t run : longest)
        flat += run;
    return flat * 2 >= light.size();
}

std::pair<int, int> FindFocus(const ReducedPicture& whole, int pageWidth, int pageHeight)
{
    CheckPage(pageWidth, pageHeight);
    constexpr std::pair<int, int> centred{kCentredFocus, kCentredFocus};
    const CellGrid& g = whole.grid;
    if (whole.pictureWidth <= 0 || whole.pictureHeight <= 0 || g.left != 0 || g.top != 0 ||
        g.columns != CellCount(whole.pictureWidth, g.cellWidth) ||
        g.rows != CellCount(whole.pictureHeight, g.cellHeight) ||
        whole.light.size() != Size(g.columns) * Size(g.rows))
        return centred;
    const FitPlacement fill =
        PlaceFit(whole.pictureWidth, whole.pictureHeight, pageWidth, pageHeight, Fit::Fill);
    const bool across = fill.sourceWidth < whole.pictureWidth;
    const bool down = fill.sourceHeight < whole.pictureHeight;
    if (!across && !down)
        return centred;

    std::vector<int> grey(whole.light.size());
    std::transform(whole.light.begin(), whole.light.end(), grey.begin(), [](float light) {
        // The square root of the light in 255 steps: close to
        // sRGB's grey levels, and one correctly rounded root
        // a cell where a search of the table took 3 ms.
        return static_cast<int>(std::sqrt(std::clamp(light, 0.0f, 1.0f)) * 255.0f + 0.5f);
    });
    const int columns = g.columns, rows = g.rows;
    // A colourful subject stands out from a dull background however alike
    // their contrast: a cell's contrast weighs (32 + its chroma) / 32, from
    // once for a grey to about nine times for a pure colour (on the bench's
    // photos this keeps the eyes of a goldfish, an owl and two dogs where
    // contrast alone finds the busier fins, bark or boards).
    std::vector<int> chroma(whole.chroma.size() == whole.light.size() ? whole.light.size() : 0);
    std::transform(whole.chroma.begin(), whole.chroma.begin() + std::ssize(chroma), chroma.begin(),
                   [](float c) { return static_cast<int>(std::clamp(c, 0.0f, 255.0f) + 0.5f); });
    constexpr int kGreyWeight = 32;
    // What stands out, summed across the axis that is cut; the picture's
    // edge repeats its last cells.
    std::vector<std::int64_t> profile(Size(across ? columns : rows), 0);
    for (int y = 0; y < rows; ++y) {
        const int* row = grey.data() + Size(y) * Size(columns);
        const int* above = grey.data() + Size(std::max(y - 1, 0)) * Size(columns);
        const int* below = grey.data() + Size(std::min(y + 1, rows - 1)) * Size(columns);
        std::int64_t rowSum = 0;
        for (int x = 0; x < columns; ++x) {
            const int left = row[std::max(x - 1, 0)], right = row[std::min(x + 1, columns - 1)];
            const int contrast = std::abs(right - left) + std::abs(below[x] - above[x]);
            if (contrast < 8)
                continue;
            const std::int64_t weight =
                static_cast<std::int64_t>(contrast) *
                (kGreyWeight + (chroma.empty() ? 0 : chroma[Size(y) * Size(columns) + Size(x)]));
            if (across)
                profile[Size(x)] += weight;
            else
                rowSum += weight;
        }
        if (!across)
            profile[Size(y)] = rowSum;
    }

    const int cells = static_cast<int>(profile.size());
    const int cell = across ? g.cellWidth : g.cellHeight;
    const int size = across ? whole.pictureWidth : whole.pictureHeight;
    const double cropped = across ? fill.sourceWidth : fill.sourceHeight;
    const int window = std::clamp(static_cast<int>(std::lround(cropped / cell)), 1, cells);
    // People and animals hold their heads high: where rows are cut, a row
    // weighs for the choice of the window from fully at the top down to
    // nothing at the bottom (on the bench's photos this keeps the eyes on
    // the page where an even weight finds the busier suit or ground).
    std::vector<std::int64_t> chosen = profile;
    if (!across)
        for (int y = 0; y < rows; ++y)
            chosen[Size(y)] = profile[Size(y)] * (rows - y) / rows;
    const auto sums = [](const std::vector<std::int64_t>& p) {
        std::vector<std::int64_t> prefix(p.size() + 1, 0);
        for (std::size_t i = 0; i < p.size(); ++i)
            prefix[i + 1] = prefix[i] + p[i];
        return prefix;
    };
    const std::vector<std::int64_t> chosenSums = sums(chosen), evenSums = sums(profile);
    const auto sum = [window](const std::vector<std::int64_t>& prefix, int start) {
        return prefix[Size(start + window)] - prefix[Size(start)];
    };
    const int last = cells - window;  // the last start
    int best = last / 2;
    for (int start = 0; start <= last; ++start) {
        const std::int64_t s = sum(chosenSums, start), b = sum(chosenSums, best);
        if (s > b || (s == b && std::abs(2 * start - last) < std::abs(2 * best - last)))
            best = start;
    }
    // A window as good as the middle one, weighed either way (a plain
    // picture's every window): exactly the centred crop.
    for (const std::vector<std::int64_t>* prefix : {&chosenSums, &evenSums})
        if (sum(*prefix, best) == sum(*prefix, last / 2) ||
            sum(*prefix, best) == sum(*prefix, (last + 1) / 2))
            return centred;
    // The crop centred on the middle of what stands out in that window
    // (its weights' centroid), so that a subject keeps a margin where it can.
    std::int64_t weight = 0, moment = 0;
    for (int i = best; i < best + window; ++i) {
        weight += profile[Size(i)];
        moment += profile[Size(i)] * (2LL * i + 1);  // twice the cell's centre
    }
    const double centre = static_cast<double>(moment) / static_cast<double>(2 * weight) * cell;
    const int place = static_cast<int>(std::clamp(std::lround(1000.0 * centre / size), 0L, 1000L));
    return across ? std::pair<int, int>{place, kCentredFocus}
                  : std::pair<int, int>{kCentredFocus, place};
}

ReducedPicture ReducePicture(const PixelBuffer& picture, int pageWidth, int pageHeight,
                             const Framing& framing)
{
    const std::size_t stride = Size(picture.width) * BytesPerPixel(picture.format);
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.bytes.size() != stride * Size(picture.height))
        throw std::invalid_argument("ReducePicture: buffer size does not match the picture");
    const auto reduce = [&](const Framing& f, CellsKept kept) {
        ReducingSink sink(pageWidth, pageHeight, f, kept);
        sink.Begin({picture.width, picture.height, picture.format, Orientation::Normal}, 1);
        for (int y = 0; y < picture.height; ++y)
            sink.Row(y, picture.bytes.data() + Size(y) * stride);
        return sink.Take();
    };
    ReducedPicture reduced = reduce(framing, CellsKept::LightAndChroma);
    if (!reduced.drawing)
        reduced.drawing = reduce(Framing{Fit::Stretch}, CellsKept::Light).drawing;
    return reduced;
}

}  // namespace tamvero
