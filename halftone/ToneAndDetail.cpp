#include "ToneAndDetail.h"

#include "SearchState.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>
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

// The structure term's weight against the tone term (grey levels squared),
// for detail 0 .. 100 in steps of 10; between steps the weight is
// interpolated. Chosen by measuring tone and SSIM over a set of photos.
constexpr double kStructureWeight[11] = {0,    150,  300,  600,  1200, 2000,
                                         2700, 3500, 4500, 5700, 7000};

struct Change {
    int x, y;
    int d;  // +1 turns the pixel white, -1 black
};

// Two windows at once: GCC's and Clang's vectors, SSE2 on x86-64 (the
// Windows build's target too), two plain doubles elsewhere. Each lane is IEEE
// double arithmetic in the order written, so every build gives the same sums.
using Pair = double __attribute__((vector_size(16)));

Pair LoadPair(const double* p)
{
    Pair v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void StorePair(double* p, Pair v) { std::memcpy(p, &v, sizeof v); }

// The window's weights as doubles (exact: integers), each row with eight
// zeros either side, so that a row of windows reads a change's weights at
// any column from six left to seven right of it, and a row of zeros for the
// rows it does not reach.
constexpr int kPad = 8;
constexpr int kRowLength = 2 * kRadius + 1 + 2 * kPad;
struct PaddedWeights {
    double at[2 * kRadius + 2][kRowLength];
    constexpr PaddedWeights()
        : at()
    {
        for (int dy = -kRadius; dy <= kRadius; ++dy)
            for (int dx = -kRadius; dx <= kRadius; ++dx)
                at[dy + kRadius][dx + kRadius + kPad] =
                    static_cast<double>(kWeights.at[dy + kRadius][dx + kRadius]);
    }
    // The row of weights of a change `dy` rows from the windows; the zero row
    // out of reach. Column x of the windows reads [x - change's x].
    const double* Row(int dy) const
    {
        return dy < -kRadius || dy > kRadius ? at[2 * kRadius + 1] + kRadius + kPad
                                             : at[dy + kRadius] + kRadius + kPad;
    }
};
constexpr PaddedWeights kPadded;

class Search {
public:
    Search(int width, int height, const std::vector<std::uint8_t>& level,
           const std::vector<std::uint8_t>& white, double structureWeight)
        : w_(width),
          h_(height),
          stride_(width + 1),
          level_(level),
          white_(white),
          lambda_(structureWeight),
          // One column more than the page: the right-hand window of a pair
          // may lie past a row's last, where nothing counts (see Window).
          windows_(Size(stride_) * Size(h_) + 1),
          state_(Size(w_) * Size(h_), kDirty),
          toggleDelta_(state_.size()),
          swapDelta_(4 * state_.size())
    {
        // The window's weights are products of a column's and a row's, so
        // its sums go along the rows first, then down the columns (exact
        // integers either way): the weight, the grey levels and their
        // squares, and the same over the white pixels.
        constexpr int kSums = 5;
        std::vector<std::int64_t> across(Size(w_) * Size(h_) * kSums);
        for (int v = 0; v < h_; ++v)
            for (int x = 0; x < w_; ++x) {
                std::int64_t* out = &across[Pixel(x, v) * kSums];
                for (int u = std::max(0, x - kRadius); u <= std::min(w_ - 1, x + kRadius); ++u) {
                    const std::int64_t wt = kWeight1[std::abs(u - x)];
                    const std::int64_t lv = level_[Pixel(u, v)];
                    out[0] += wt;
                    out[1] += wt * lv;
                    out[2] += wt * lv * lv;
                    if (white_[Pixel(u, v)] != 0) {
                        out[3] += wt;
                        out[4] += wt * lv;
                    }
                }
            }
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                std::int64_t sum[kSums] = {};
                for (int v = std::max(0, y - kRadius); v <= std::min(h_ - 1, y + kRadius); ++v)
                    for (int k = 0; k < kSums; ++k)
                        sum[k] += kWeight1[std::abs(v - y)] * across[Pixel(x, v) * kSums + Size(k)];
                const std::int64_t n = sum[0], g = sum[1], g2 = sum[2], a = sum[3], b = sum[4];
                Window& q = windows_[WindowAt(x, y)];
                const double norm = static_cast<double>(n);
                const double mg = static_cast<double>(g) / norm;
                const double varG = static_cast<double>(g2) / norm - mg * mg;
                q.scale = 255.0 / norm;
                q.mg = mg;
                q.mg2C1 = mg * mg + kC1;
                q.varGC2 = varG + kC2;
                // SSIM's mean is taken over the windows wholly inside the page.
                const bool whole =
                    x >= kRadius && x < w_ - kRadius && y >= kRadius && y < h_ - kRadius;
                q.lambda = whole ? lambda_ : 0;
                q.a = static_cast<double>(a);
                q.b = static_cast<double>(b);
            }
        Transpose();
        for (std::size_t q = 0; q + 1 < cost_.size(); q += 2)
            StorePair(&cost_[q], CostAt(q, LoadPair(&a_[q]), LoadPair(&b_[q])));
    }

    // The change of the objective if the changes were made.
    double Delta(const Change* changes, int count) const
    {
        Pair sum = {0, 0};
        Visit(changes, count,
              [&](std::size_t q, Pair a, Pair b) { sum += CostAt(q, a, b) - LoadPair(&cost_[q]); });
        return sum[0] + sum[1];
    }

    // The change of the objective if pixel (x, y) switched colour.
    double ToggleDelta(int x, int y)
    {
        const std::size_t p = Pixel(x, y);
        if ((state_[p] & kToggleKnown) == 0) {
            const Change change{x, y, white_[p] != 0 ? -1 : 1};
            toggleDelta_[p] = Delta(&change, 1);
            state_[p] |= kToggleKnown;
        }
        return toggleDelta_[p];
    }

    // The change of the objective if pixel (x, y) and its neighbour (u, v),
    // of the other colour, swapped. The same swap seen from either pixel is
    // one value (the sums are the same terms), kept once, by the first of the
    // two in reading order.
    double SwapDelta(int x, int y, int u, int v)
    {
        const bool forward = v > y || (v == y && u > x);
        const int ox = forward ? x : u, oy = forward ? y : v;
        const int dx = forward ? u - x : x - u, dy = forward ? v - y : y - v;
        const std::size_t owner = Pixel(ox, oy), k = Size(dy == 0 ? 0 : dx + 2);
        const auto known = static_cast<std::uint8_t>(kSwapKnown << k);
        if ((state_[owner] & known) == 0) {
            const int d = White(x, y) != 0 ? -1 : 1;
            const Change swap[2] = {{x, y, d}, {u, v, -d}};
            swapDelta_[4 * owner + k] = Delta(swap, 2);
            state_[owner] |= known;
        }
        return swapDelta_[4 * owner + k];
    }

    // Whether pixel (x, y) is to be visited: a window its moves read has
    // changed since its last visit. Takes the mark.
    bool TakeVisit(int x, int y)
    {
        std::uint8_t& state = state_[Pixel(x, y)];
        const bool dirty = (state & kDirty) != 0;
        state &= static_cast<std::uint8_t>(~kDirty);
        return dirty;
    }

    // Every pixel to be visited (what is known stays).
    void VisitAll()
    {
        for (std::uint8_t& state : state_)
            state |= kDirty;
    }

    void Apply(const Change* changes, int count)
    {
        // What is known goes where a window it reads changes, and those
        // pixels are to be visited again (a pixel whose surroundings have
        // not changed since it last found no gain would find none): a
        // pixel's moves read the windows within kRadius + 1 of it, and those
        // read the pixels within kRadius of them.
        constexpr int kReach = 2 * kRadius + 1;
        for (int i = 0; i < count; ++i)
            for (int v = std::max(0, changes[i].y - kReach);
                 v <= std::min(h_ - 1, changes[i].y + kReach); ++v) {
                const int u0 = std::max(0, changes[i].x - kReach);
                const int u1 = std::min(w_ - 1, changes[i].x + kReach);
                // Two strips searched at once may both mark one pixel (see Run).
                for (std::size_t p = Pixel(u0, v); p <= Pixel(u1, v); ++p)
                    std::atomic_ref<std::uint8_t>(state_[p]).store(kDirty,
                                                                   std::memory_order_relaxed);
            }
        Visit(changes, count, [&](std::size_t q, Pair a, Pair b) {
            StorePair(&cost_[q], CostAt(q, a, b));
            StorePair(&a_[q], a);
            StorePair(&b_[q], b);
        });
        for (int i = 0; i < count; ++i)
            white_[Pixel(changes[i].x, changes[i].y)] = changes[i].d > 0 ? 1 : 0;
    }

    std::uint8_t White(int x, int y) const { return white_[Pixel(x, y)]; }
    std::uint8_t Level(int x, int y) const { return level_[Pixel(x, y)]; }
    const std::vector<std::uint8_t>& White() const { return white_; }

private:
    // A window's constants and state. The sums are exact integers held in
    // doubles (at most 255 x 14,137,600, far below 2^53). The windows past a
    // row's end have a zero scale and weight: their cost is 0 whatever their
    // sums, so a pair that reaches one counts nothing there.
    struct Window {
        double scale = 0;  // 255 / the window's weight
        double mg = 0, mg2C1 = 1, varGC2 = 1;
        double lambda = 0;  // the structure term's weight; 0 at the page's edges
        double a = 0, b = 0;
        double cost = 0;
    };

    std::size_t Pixel(int x, int y) const { return Size(y) * Size(w_) + Size(x); }
    std::size_t WindowAt(int x, int y) const { return Size(y) * Size(stride_) + Size(x); }

    // One window's share of the objective (each lane of T its own window),
    // with `a` the weight of its white pixels and `b` their weighted grey
    // levels: the blurred page's squared error minus the weighted SSIM.
    template <typename T>
    static T Cost(T a, T b, T scale, T mg, T mg2C1, T varGC2, T lambda)
    {
        const T mv = a * scale;  // the page's local mean
        const T mvmg = mv * mg;
        const T cov = b * scale - mvmg;
        const T e = mv - mg;
        // A one-bit page's variance follows from its mean.
        const T num = (2.0 * mvmg + kC1) * (2.0 * cov + kC2);
        const T den = (mv * mv + mg2C1) * (mv * (255.0 - mv) + varGC2);
        return e * e - lambda * (num / den);
    }

    Pair CostAt(std::size_t q, Pair a, Pair b) const
    {
        return Cost(a, b, LoadPair(&scale_[q]), LoadPair(&mg_[q]), LoadPair(&mg2C1_[q]),
                    LoadPair(&varGC2_[q]), LoadPair(&lambdaW_[q]));
    }

    // The windows as one array per field, two neighbours a load.
    void Transpose()
    {
        for (const Window& q : windows_) {
            scale_.push_back(q.scale);
            mg_.push_back(q.mg);
            mg2C1_.push_back(q.mg2C1);
            varGC2_.push_back(q.varGC2);
            lambdaW_.push_back(q.lambda);
            a_.push_back(q.a);
            b_.push_back(q.b);
            cost_.push_back(q.cost);
        }
        windows_.clear();
        windows_.shrink_to_fit();
        // The pair at the last row's end reads one window past it, and the
        // first costs are computed a pair at a time.
        for (int extra = 0; extra < 2; ++extra) {
            for (auto* field : {&scale_, &mg_, &lambdaW_, &a_, &b_, &cost_})
                field->push_back(0);
            mg2C1_.push_back(1);
            varGC2_.push_back(1);
        }
    }

    // Calls f(q, new white weights, new cross sums) for each pair of windows
    // q, q + 1 that the changes (one or two) reach, in rows from the top.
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
        // Per change: its sign, and its grey level with the sign.
        const Change& c0 = changes[0];
        const Change& c1 = changes[count > 1 ? 1 : 0];
        const double s0 = c0.d, l0 = c0.d * static_cast<double>(level_[Pixel(c0.x, c0.y)]);
        const double s1 = count > 1 ? c1.d : 0;
        const double l1 = count > 1 ? c1.d * static_cast<double>(level_[Pixel(c1.x, c1.y)]) : 0;
        for (int y = y0; y <= y1; ++y) {
            const double* w0 = kPadded.Row(y - c0.y) - c0.x;
            const double* w1 = kPadded.Row(y - c1.y) - c1.x;
            const std::size_t row = WindowAt(0, y);
            if (count == 1)
                for (int x = x0; x <= x1; x += 2) {
                    const std::size_t q = row + Size(x);
                    const Pair k0 = LoadPair(w0 + x);
                    f(q, LoadPair(&a_[q]) + k0 * s0, LoadPair(&b_[q]) + k0 * l0);
                }
            else
                for (int x = x0; x <= x1; x += 2) {
                    const std::size_t q = row + Size(x);
                    const Pair k0 = LoadPair(w0 + x), k1 = LoadPair(w1 + x);
                    f(q, LoadPair(&a_[q]) + (k0 * s0 + k1 * s1),
                      LoadPair(&b_[q]) + (k0 * l0 + k1 * l1));
                }
        }
    }

    int w_, h_, stride_;
    const std::vector<std::uint8_t>& level_;
    std::vector<std::uint8_t> white_;
    double lambda_;
    std::vector<Window> windows_;  // only while the search is set up
    std::vector<double> scale_, mg_, mg2C1_, varGC2_, lambdaW_, a_, b_, cost_;
    // Per pixel: which of its moves' deltas are known (its toggle, and its
    // swaps with the neighbours after it in reading order: right, down-left,
    // down, down-right), and whether it is to be visited.
    static constexpr std::uint8_t kToggleKnown = 1, kSwapKnown = 2, kDirty = 0x80;
    std::vector<std::uint8_t> state_;
    std::vector<double> toggleDelta_, swapDelta_;
};

// The eight neighbours a pixel may swap with.
constexpr int kNeighbours[8][2] = {{1, 0}, {-1, 0}, {0, 1},  {0, -1},
                                   {1, 1}, {-1, 1}, {1, -1}, {-1, -1}};

// Whether the changes would make more pairs of side-by-side dots of the less
// frequent colour among the kDotsApart pixels around them than there are.
bool MergesDots(const Search& search, int width, int height, const std::vector<std::uint8_t>& fixed,
                const Change* changes, int count)
{
    const auto apart = [&](int x, int y) {
        return x >= 0 && x < width && y >= 0 && y < height &&
               fixed[Size(y) * Size(width) + Size(x)] == kDotsApart;
    };
    const auto whiteAfter = [&](int x, int y) {
        for (int i = 0; i < count; ++i)
            if (changes[i].x == x && changes[i].y == y)
                return changes[i].d > 0;
        return search.White(x, y) != 0;
    };
    // A dot: white on a dark level, black on a light one.
    const auto dot = [&](int x, int y, bool white) { return white == (search.Level(x, y) < 128); };
    constexpr int kSides[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    int before = 0, after = 0;
    for (int i = 0; i < count; ++i) {
        const int x = changes[i].x, y = changes[i].y;
        if (!apart(x, y))
            continue;
        for (const auto& side : kSides) {
            const int u = x + side[0], v = y + side[1];
            // The pair of two changed pixels is counted from the first only.
            if (!apart(u, v) || (i == 1 && changes[0].x == u && changes[0].y == v))
                continue;
            const bool a = search.White(x, y) != 0, b = search.White(u, v) != 0;
            before += a == b && dot(x, y, a) && dot(u, v, b) ? 1 : 0;
            const bool a1 = whiteAfter(x, y), b1 = whiteAfter(u, v);
            after += a1 == b1 && dot(x, y, a1) && dot(u, v, b1) ? 1 : 0;
        }
    }
    return after > before;
}

// The page is searched in strips of columns, each in reading order, first
// the even strips, then the odd ones: a pass. A pixel's moves read and write
// the windows within kRadius + 1 of it, and its changes clear what is known
// within 2 * kRadius + 1 (see Search::Apply); so strips at least this wide,
// with a strip between them, share nothing they write, and the page is the
// same whether the strips of a phase are searched one after another or at
// once, on any number of threads. That takes 2 * kRadius + 3 columns; 16
// were chosen by measuring the photos' tone, structure and smooth areas.
constexpr int kStripWidth = 16;
static_assert(kStripWidth >= 2 * kRadius + 3);
// Threads beyond these gain little on a page of the handset's size.
constexpr unsigned kMaxThreads = 4;

// Passes over the strips: each pixel takes the best of toggling and
// swapping with a neighbour of the other colour, if it gains; after a pass
// that changes nothing, the passes left find nothing to visit.
void Run(Search& search, int width, int height, const std::vector<std::uint8_t>& fixed,
         const std::atomic<bool>* stop, unsigned threadLimit)
{
    const auto isFixed = [&](int x, int y) {
        return fixed[Size(y) * Size(width) + Size(x)] == kStaysWhite;
    };
    // A move that would merge dots in a smooth area is barred.
    constexpr double kBarred = std::numeric_limits<double>::infinity();
    const auto apart = [&](const Change& c) {
        return fixed[Size(c.y) * Size(width) + Size(c.x)] == kDotsApart;
    };
    const auto merges = [&](const Change* changes, int count) {
        return (apart(changes[0]) || (count > 1 && apart(changes[1]))) &&
               MergesDots(search, width, height, fixed, changes, count);
    };
    const auto visit = [&](int x, int y) {
        if (isFixed(x, y) || !search.TakeVisit(x, y))
            return;
        const int d = search.White(x, y) != 0 ? -1 : 1;
        Change best[2] = {{x, y, d}, {x, y, 0}};
        int bestCount = 1;
        double bestDelta = merges(best, 1) ? kBarred : search.ToggleDelta(x, y);
        for (const auto& n : kNeighbours) {
            const int u = x + n[0], v = y + n[1];
            if (u < 0 || u >= width || v < 0 || v >= height || isFixed(u, v) ||
                search.White(u, v) == search.White(x, y))
                continue;
            const Change swap[2] = {{x, y, d}, {u, v, -d}};
            if (merges(swap, 2))
                continue;
            const double delta = search.SwapDelta(x, y, u, v);
            if (delta < bestDelta) {
                bestDelta = delta;
                best[0] = {x, y, d};
                best[1] = {u, v, -d};
                bestCount = 2;
            }
        }
        if (bestCount == 2) {
            // The neighbour may gain more alone: a lone dot in a flat
            // area would otherwise drift ahead of the scan for ever.
            const Change toggle = best[1];
            const double delta =
                merges(&toggle, 1) ? kBarred : search.ToggleDelta(toggle.x, toggle.y);
            if (delta <= bestDelta) {
                bestDelta = delta;
                best[0] = toggle;
                bestCount = 1;
            }
        }
        if (bestDelta < -kMinGain)
            search.Apply(best, bestCount);
    };

    search.VisitAll();
    const int strips = std::max(1, width / kStripWidth);
    const auto stripStart = [&](int s) { return s * width / strips; };
    const auto searchStrip = [&](int s) {
        for (int y = 0; y < height; ++y) {
            if (stop != nullptr && stop->load(std::memory_order_relaxed))
                return;
            for (int x = stripStart(s); x < stripStart(s + 1); ++x)
                visit(x, y);
        }
    };

    // A strip's pass may begin once its neighbours are as far as the phases
    // would have them: an even strip's pass k after their pass k - 1, an odd
    // strip's after their pass k. Strips further apart do not meet, so a
    // thread takes any strip that may go on, and the page is the phases'.
    // A pass with nothing to visit costs a scan of the strip's marks.
    std::mutex mutex;
    std::condition_variable progress;
    std::vector<int> passes(Size(strips), 0);  // done by each strip
    std::vector<std::uint8_t> running(Size(strips), 0);
    int left = strips * kMaxPasses;  // strip passes not yet taken
    const auto mayGo = [&](int s) {
        if (running[Size(s)] != 0 || passes[Size(s)] == kMaxPasses)
            return false;
        const int needed = passes[Size(s)] + s % 2;
        return (s == 0 || passes[Size(s - 1)] >= needed) &&
               (s + 1 == strips || passes[Size(s + 1)] >= needed);
    };
    const auto work = [&] {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            if (left == 0 || (stop != nullptr && stop->load(std::memory_order_relaxed)))
                break;
            int s = 0;
            while (s < strips && !mayGo(s))
                ++s;
            if (s == strips) {
                progress.wait(lock);
                continue;
            }
            running[Size(s)] = 1;
            --left;
            lock.unlock();
            searchStrip(s);
            lock.lock();
            running[Size(s)] = 0;
            ++passes[Size(s)];
            // Wake a thread for each strip that may go now but one, which
            // this thread takes: on a busy or single core, fewer switches.
            int ready = 0;
            for (int r = 0; r < strips; ++r)
                ready += mayGo(r) ? 1 : 0;
            for (int i = 1; i < ready; ++i)
                progress.notify_one();
        }
        progress.notify_all();  // the others see the end too
    };

    const unsigned threads = std::min(
        {threadLimit != 0 ? threadLimit : std::max(1u, std::thread::hardware_concurrency()),
         kMaxThreads, static_cast<unsigned>((strips + 1) / 2)});
    std::vector<std::thread> helpers;
    try {
        for (unsigned i = 1; i < threads; ++i)
            helpers.emplace_back(work);
    } catch (const std::system_error&) {
        // Fewer threads give the same page.
    }
    work();
    for (std::thread& t : helpers)
        t.join();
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
        white[i] = fixed[i] == kStaysWhite || start[i] == 0 ? 1 : 0;
    return white;
}

}  // namespace

void MarkSmoothAreas(int width, int height, const std::vector<std::uint8_t>& level,
                     std::vector<std::uint8_t>& fixed)
{
    const std::size_t count = Size(width) * Size(height);
    if (width <= 0 || height <= 0 || level.size() != count || fixed.size() != count)
        throw std::invalid_argument("MarkSmoothAreas: bad arguments");
    // A standard deviation under 4: n * sum(l^2) - sum(l)^2 < 16 * n^2, in
    // exact integers.
    constexpr std::int64_t kSpread = 4;
    constexpr int kHalf = 2;
    std::vector<std::uint8_t> smooth(count, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::int64_t n = 0, sum = 0, squares = 0;
            for (int v = std::max(0, y - kHalf); v <= std::min(height - 1, y + kHalf); ++v)
                for (int u = std::max(0, x - kHalf); u <= std::min(width - 1, x + kHalf); ++u) {
                    const std::size_t i = Size(v) * Size(width) + Size(u);
                    if (fixed[i] == kStaysWhite)
                        continue;
                    const std::int64_t l = level[i];
                    ++n;
                    sum += l;
                    squares += l * l;
                }
            smooth[Size(y) * Size(width) + Size(x)] =
                n > 0 && n * squares - sum * sum < kSpread * kSpread * n * n ? 1 : 0;
        }
    for (std::size_t i = 0; i < count; ++i)
        if (fixed[i] == kSearched && smooth[i] != 0)
            fixed[i] = kDotsApart;
}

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

void SearchState::Search(const std::atomic<bool>* stop, unsigned threads)
{
    Run(impl_->search, impl_->w, impl_->h, impl_->fixed, stop, threads);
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
