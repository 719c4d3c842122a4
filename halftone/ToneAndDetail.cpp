#include "ToneAndDetail.h"

#include "SearchState.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <utility>

namespace tamvero {

namespace {

std::size_t Size(int n) { return static_cast<std::size_t>(n); }

std::atomic<std::uint64_t> searchesBegun{0};

constexpr int kRadius = 5;
// exp(-d^2 / (2 * 1.5^2)) for d = 0 .. 5, times 1000: the window's weights
// are products of two of these, exact integers.
constexpr std::int64_t kWeight1[kRadius + 1] = {1000, 801, 411, 135, 29, 4};
// SSIM's constants for grey levels 0 to 255: (0.01 * 255)^2 and (0.03 * 255)^2.
constexpr double kC1 = 6.5025;
constexpr double kC2 = 58.5225;
constexpr int kMaxPasses = 12;
// A change is taken only when it lowers the objective by more than this, far
// above the rounding of the sums and far below any real gain.
constexpr double kMinGain = 1e-6;

// The window's weights, products of two of the above, as one table.
struct WeightTable {
    std::int64_t at[2 * kRadius + 1][2 * kRadius + 1];
    constexpr WeightTable()
        : at()
    {
        for (int dy = -kRadius; dy <= kRadius; ++dy)
            for (int dx = -kRadius; dx <= kRadius; ++dx)
                at[dy + kRadius][dx + kRadius] =
                    kWeight1[dx < 0 ? -dx : dx] * kWeight1[dy < 0 ? -dy : dy];
    }
};
constexpr WeightTable kWeights;

std::int64_t Weight(int dx, int dy)
{
    if (dx < -kRadius || dx > kRadius || dy < -kRadius || dy > kRadius)
        return 0;
    return kWeights.at[dy + kRadius][dx + kRadius];
}

// The structure term's weight against the tone term (grey levels squared),
// for detail 0 .. 100 in steps of 10; between steps the weight is
// interpolated. Chosen by measuring tone and SSIM over a set of photos.
constexpr double kStructureWeight[11] = {0,    150,  300,  600,  1200, 2000,
                                         2700, 3500, 4500, 5700, 7000};

struct Change {
    int x, y;
    int d;  // +1 turns the pixel white, -1 black
};

class Search {
public:
    Search(int width, int height, const std::vector<std::uint8_t>& level,
           const std::vector<std::uint8_t>& white, double structureWeight)
        : w_(width),
          h_(height),
          level_(level),
          white_(white),
          lambda_(structureWeight),
          norm_(Size(w_) * Size(h_)),
          muG_(norm_.size()),
          varG_(norm_.size()),
          whiteSum_(norm_.size()),
          crossSum_(norm_.size()),
          whole_(norm_.size()),
          cost_(norm_.size())
    {
        // SSIM's mean is taken over the windows wholly inside the page.
        for (int y = kRadius; y < h_ - kRadius; ++y)
            for (int x = kRadius; x < w_ - kRadius; ++x)
                whole_[Index(x, y)] = 1;
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                std::int64_t n = 0, g = 0, g2 = 0, a = 0, b = 0;
                for (int v = std::max(0, y - kRadius); v <= std::min(h_ - 1, y + kRadius); ++v)
                    for (int u = std::max(0, x - kRadius); u <= std::min(w_ - 1, x + kRadius);
                         ++u) {
                        const std::int64_t wt = Weight(u - x, v - y);
                        const std::int64_t lv = level_[Index(u, v)];
                        n += wt;
                        g += wt * lv;
                        g2 += wt * lv * lv;
                        if (white_[Index(u, v)] != 0) {
                            a += wt;
                            b += wt * lv;
                        }
                    }
                const std::size_t q = Index(x, y);
                norm_[q] = static_cast<double>(n);
                muG_[q] = static_cast<double>(g) / norm_[q];
                varG_[q] = static_cast<double>(g2) / norm_[q] - muG_[q] * muG_[q];
                whiteSum_[q] = a;
                crossSum_[q] = b;
                cost_[q] = Cost(q, a, b);
            }
    }

    // The change of the objective if the changes were made.
    double Delta(const Change* changes, int count) const
    {
        double delta = 0;
        Visit(changes, count, [&](std::size_t q, std::int64_t da, std::int64_t db) {
            delta += Cost(q, whiteSum_[q] + da, crossSum_[q] + db) - cost_[q];
        });
        return delta;
    }

    void Apply(const Change* changes, int count)
    {
        Visit(changes, count, [&](std::size_t q, std::int64_t da, std::int64_t db) {
            whiteSum_[q] += da;
            crossSum_[q] += db;
            cost_[q] = Cost(q, whiteSum_[q], crossSum_[q]);
        });
        for (int i = 0; i < count; ++i)
            white_[Index(changes[i].x, changes[i].y)] = changes[i].d > 0 ? 1 : 0;
    }

    std::uint8_t White(int x, int y) const { return white_[Index(x, y)]; }
    const std::vector<std::uint8_t>& White() const { return white_; }

private:
    std::size_t Index(int x, int y) const { return Size(y) * Size(w_) + Size(x); }

    // One window's share of the objective, with `a` the weight of its white
    // pixels and `b` their weighted grey levels.
    double Cost(std::size_t q, std::int64_t a, std::int64_t b) const
    {
        const double n = norm_[q];
        const double mv = 255.0 * static_cast<double>(a) / n;  // the page's local mean
        const double mg = muG_[q];
        const double vv = mv * (255.0 - mv);  // a one-bit page's variance follows from its mean
        const double cov = 255.0 * static_cast<double>(b) / n - mv * mg;
        const double tone = (mv - mg) * (mv - mg);
        if (lambda_ == 0 || whole_[q] == 0)
            return tone;
        const double ssim = ((2 * mv * mg + kC1) * (2 * cov + kC2)) /
                            ((mv * mv + mg * mg + kC1) * (vv + varG_[q] + kC2));
        return tone - lambda_ * ssim;
    }

    // Calls f(q, change of the white weight, change of the cross sum) for
    // every window the changes (one or two) reach.
    template <typename F>
    void Visit(const Change* changes, int count, F f) const
    {
        int x0 = w_, x1 = -1, y0 = h_, y1 = -1;
        for (int i = 0; i < count; ++i) {
            x0 = std::min(x0, changes[i].x - kRadius);
            x1 = std::max(x1, changes[i].x + kRadius);
            y0 = std::min(y0, changes[i].y - kRadius);
            y1 = std::max(y1, changes[i].y + kRadius);
        }
        x0 = std::max(x0, 0);
        y0 = std::max(y0, 0);
        x1 = std::min(x1, w_ - 1);
        y1 = std::min(y1, h_ - 1);
        // Per change: its sign, and its grey level with the sign. The sums
        // are exact integers, so any order gives the same.
        std::int64_t sign[2] = {0, 0}, signedLevel[2] = {0, 0};
        for (int i = 0; i < count; ++i) {
            sign[i] = changes[i].d;
            signedLevel[i] =
                changes[i].d * static_cast<std::int64_t>(level_[Index(changes[i].x, changes[i].y)]);
        }
        for (int y = y0; y <= y1; ++y) {
            // Each change's row of weights for this row of windows, if it reaches it.
            const std::int64_t* rows[2] = {nullptr, nullptr};
            for (int i = 0; i < count; ++i) {
                const int dy = y - changes[i].y;
                if (dy >= -kRadius && dy <= kRadius)
                    rows[i] = kWeights.at[dy + kRadius];
            }
            for (int x = x0; x <= x1; ++x) {
                std::int64_t da = 0, db = 0;
                for (int i = 0; i < count; ++i) {
                    const int dx = x - changes[i].x;
                    if (rows[i] != nullptr && dx >= -kRadius && dx <= kRadius) {
                        const std::int64_t wt = rows[i][dx + kRadius];
                        da += wt * sign[i];
                        db += wt * signedLevel[i];
                    }
                }
                if (da != 0 || db != 0)
                    f(Index(x, y), da, db);
            }
        }
    }

    int w_, h_;
    const std::vector<std::uint8_t>& level_;
    std::vector<std::uint8_t> white_;
    double lambda_;
    std::vector<double> norm_;
    std::vector<double> muG_, varG_;
    std::vector<std::int64_t> whiteSum_, crossSum_;
    std::vector<std::uint8_t> whole_;  // 1 where the window lies wholly inside the page
    std::vector<double> cost_;
};

// The eight neighbours a pixel may swap with.
constexpr int kNeighbours[8][2] = {{1, 0}, {-1, 0}, {0, 1},  {0, -1},
                                   {1, 1}, {-1, 1}, {1, -1}, {-1, -1}};

// Passes over the page in reading order: each pixel takes the best of
// toggling and swapping with a neighbour of the other colour, if it gains.
// Stops when a pass changes nothing.
void Run(Search& search, int width, int height, const std::vector<std::uint8_t>& fixed,
         const std::atomic<bool>* stop)
{
    const auto isFixed = [&](int x, int y) { return fixed[Size(y) * Size(width) + Size(x)] != 0; };
    // A pixel whose surroundings have not changed since it last found no
    // gain would find none again: it is skipped, which saves most of the
    // work after the first passes and changes nothing in the result. Its
    // moves read the windows within kRadius + 1 of it, and those read the
    // pixels within kRadius of them.
    constexpr int kReach = 2 * kRadius + 1;
    std::vector<std::uint8_t> dirty(Size(width) * Size(height), 1);
    const auto touch = [&](const Change* changes, int count) {
        for (int i = 0; i < count; ++i)
            for (int v = std::max(0, changes[i].y - kReach);
                 v <= std::min(height - 1, changes[i].y + kReach); ++v)
                for (int u = std::max(0, changes[i].x - kReach);
                     u <= std::min(width - 1, changes[i].x + kReach); ++u)
                    dirty[Size(v) * Size(width) + Size(u)] = 1;
    };
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        bool changed = false;
        for (int y = 0; y < height; ++y) {
            if (stop != nullptr && stop->load(std::memory_order_relaxed))
                return;
            for (int x = 0; x < width; ++x) {
                std::uint8_t& mark = dirty[Size(y) * Size(width) + Size(x)];
                if (isFixed(x, y) || mark == 0)
                    continue;
                mark = 0;
                const int d = search.White(x, y) != 0 ? -1 : 1;
                Change best[2] = {{x, y, d}, {x, y, 0}};
                int bestCount = 1;
                double bestDelta = search.Delta(best, 1);
                for (const auto& n : kNeighbours) {
                    const int u = x + n[0], v = y + n[1];
                    if (u < 0 || u >= width || v < 0 || v >= height || isFixed(u, v) ||
                        search.White(u, v) == search.White(x, y))
                        continue;
                    const Change swap[2] = {{x, y, d}, {u, v, -d}};
                    const double delta = search.Delta(swap, 2);
                    if (delta < bestDelta) {
                        bestDelta = delta;
                        best[0] = swap[0];
                        best[1] = swap[1];
                        bestCount = 2;
                    }
                }
                if (bestCount == 2) {
                    // The neighbour may gain more alone: a lone dot in a flat
                    // area would otherwise drift ahead of the scan for ever.
                    const Change toggle = best[1];
                    const double delta = search.Delta(&toggle, 1);
                    if (delta <= bestDelta) {
                        bestDelta = delta;
                        best[0] = toggle;
                        bestCount = 1;
                    }
                }
                if (bestDelta < -kMinGain) {
                    search.Apply(best, bestCount);
                    touch(best, bestCount);
                    changed = true;
                }
            }
        }
        if (!changed)
            break;
    }
}

// SearchState::Impl's member, whose own name hides the class's.
using Sums = Search;

std::vector<std::uint8_t> StartingWhite(int width, int height,
                                        const std::vector<std::uint8_t>& level,
                                        const std::vector<std::uint8_t>& fixed,
                                        const std::vector<std::uint8_t>& start)
{
    const std::size_t count = Size(width) * Size(height);
    if (width <= 0 || height <= 0 || level.size() != count || fixed.size() != count ||
        start.size() != count)
        throw std::invalid_argument("SearchToneAndDetail: bad arguments");
    std::vector<std::uint8_t> white(count);
    for (std::size_t i = 0; i < count; ++i)
        white[i] = fixed[i] != 0 || start[i] == 0 ? 1 : 0;
    return white;
}

}  // namespace

std::uint64_t SearchesBegun() { return searchesBegun.load(); }

double StructureWeight(int detail)
{
    const int step = detail / 10, rest = detail % 10;
    if (step >= 10)
        return kStructureWeight[10];
    return kStructureWeight[Size(step)] +
           (kStructureWeight[Size(step + 1)] - kStructureWeight[Size(step)]) * rest / 10.0;
}

struct SearchState::Impl {
    Impl(int width, int height, const std::vector<std::uint8_t>& level,
         const std::vector<std::uint8_t>& fixedPixels, const std::vector<std::uint8_t>& start,
         double structureWeight)
        : w(width),
          h(height),
          fixed(fixedPixels),
          search(width, height, level, StartingWhite(width, height, level, fixed, start),
                 structureWeight)
    {
        searchesBegun.fetch_add(1);
    }
    int w, h;
    std::vector<std::uint8_t> fixed;
    Sums search;
};

SearchState::SearchState(int width, int height, const std::vector<std::uint8_t>& level,
                         const std::vector<std::uint8_t>& fixed, std::vector<std::uint8_t> start,
                         double structureWeight)
{
    if (!(structureWeight >= 0))
        throw std::invalid_argument("SearchState: bad structure weight");
    impl_ = std::make_unique<Impl>(width, height, level, fixed, start, structureWeight);
}

SearchState::~SearchState() = default;

bool SearchState::Fixed(int x, int y) const
{
    return impl_->fixed[Size(y) * Size(impl_->w) + Size(x)] != 0;
}

bool SearchState::White(int x, int y) const { return impl_->search.White(x, y) != 0; }

double SearchState::Delta(int x, int y) const
{
    const Change change{x, y, White(x, y) ? -1 : 1};
    return impl_->search.Delta(&change, 1);
}

double SearchState::Delta(int x, int y, int u, int v) const
{
    const int d = White(x, y) ? -1 : 1;
    const Change swap[2] = {{x, y, d}, {u, v, -d}};
    return impl_->search.Delta(swap, 2);
}

void SearchState::Switch(int x, int y)
{
    const Change change{x, y, White(x, y) ? -1 : 1};
    impl_->search.Apply(&change, 1);
}

void SearchState::Switch(int x, int y, int u, int v)
{
    const int d = White(x, y) ? -1 : 1;
    const Change swap[2] = {{x, y, d}, {u, v, -d}};
    impl_->search.Apply(swap, 2);
}

void SearchState::Search(const std::atomic<bool>* stop)
{
    Run(impl_->search, impl_->w, impl_->h, impl_->fixed, stop);
}

std::vector<std::uint8_t> SearchState::Black() const
{
    const std::vector<std::uint8_t>& white = impl_->search.White();
    std::vector<std::uint8_t> black(white.size());
    for (std::size_t i = 0; i < white.size(); ++i)
        black[i] = white[i] != 0 ? 0 : 1;
    return black;
}

std::vector<std::uint8_t> SearchToneAndDetail(int width, int height,
                                              const std::vector<std::uint8_t>& level,
                                              const std::vector<std::uint8_t>& fixed,
                                              std::vector<std::uint8_t> start, int detail,
                                              const std::atomic<bool>* stop)
{
    if (detail < 0 || detail > kDetailLimit)
        throw std::invalid_argument("SearchToneAndDetail: bad arguments");
    SearchState state(width, height, level, fixed, std::move(start), StructureWeight(detail));
    state.Search(stop);
    return state.Black();
}

}  // namespace tamvero
