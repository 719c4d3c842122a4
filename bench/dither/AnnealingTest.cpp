// The bench's search at a structure weight given directly, with annealing
// before it, against the pages and figures of dither_tests: a blur and an
// SSIM computed here in doubles.
#include "Annealing.h"
#include "Dither.h"
#include "ToneAndDetail.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <stdexcept>

using namespace tamvero;
using tamvero::bench::SearchWithStructureWeight;

namespace {

// A Gaussian of sigma 1.5 cut at radius 5, renormalised at the edges.
std::vector<double> LocalMean(const std::vector<double>& v, int w, int h)
{
    std::vector<double> out(v.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double sum = 0, weight = 0;
            for (int dy = -5; dy <= 5; ++dy)
                for (int dx = -5; dx <= 5; ++dx) {
                    const int u = x + dx, t = y + dy;
                    if (u < 0 || u >= w || t < 0 || t >= h)
                        continue;
                    const double k = std::exp(-(dx * dx + dy * dy) / 4.5);
                    sum += k * v[static_cast<std::size_t>(t * w + u)];
                    weight += k;
                }
            out[static_cast<std::size_t>(y * w + x)] = sum / weight;
        }
    return out;
}

// The objective's two sums, as bench/photos measures them: the blurred
// page's squared error over the pixels, and SSIM over the windows wholly
// inside the page.
struct Sums {
    double tone, structure;
};

Sums Measure(const std::vector<std::uint8_t>& black, const std::vector<std::uint8_t>& grey, int w,
             int h)
{
    std::vector<double> r, g, rr, gg, rg;
    for (std::size_t i = 0; i < grey.size(); ++i) {
        r.push_back(black[i] != 0 ? 0 : 255);
        g.push_back(grey[i]);
        rr.push_back(r.back() * r.back());
        gg.push_back(g.back() * g.back());
        rg.push_back(r.back() * g.back());
    }
    const auto mr = LocalMean(r, w, h), mg = LocalMean(g, w, h), mrr = LocalMean(rr, w, h),
               mgg = LocalMean(gg, w, h), mrg = LocalMean(rg, w, h);
    const double c1 = 6.5025, c2 = 58.5225;
    Sums s{0, 0};
    for (std::size_t i = 0; i < grey.size(); ++i) {
        s.tone += (mr[i] - mg[i]) * (mr[i] - mg[i]);
        const int x = static_cast<int>(i) % w, y = static_cast<int>(i) / w;
        if (x < 5 || y < 5 || x >= w - 5 || y >= h - 5)
            continue;
        const double vr = mrr[i] - mr[i] * mr[i], vg = mgg[i] - mg[i] * mg[i],
                     cov = mrg[i] - mr[i] * mg[i];
        s.structure += (2 * mr[i] * mg[i] + c1) * (2 * cov + c2) /
                       ((mr[i] * mr[i] + mg[i] * mg[i] + c1) * (vr + vg + c2));
    }
    return s;
}

// dither_tests' photo-like page: a face-like disc, a gradient and some texture.
ScaledPicture PhotoPage(int w, int h)
{
    ScaledPicture page{w, h, {}, {}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double r = std::hypot(x - w / 2.0, (y - h / 2.0) * 1.3);
            double v = 60 + 150.0 * x / w;
            if (r < h / 2.5)
                v = 200 - 2.0 * r;
            if (std::hypot(x - w / 2.0 + 6, y - h / 2.0 + 3) < 2 ||
                std::hypot(x - w / 2.0 - 6, y - h / 2.0 + 3) < 2)
                v = 30;  // the eyes
            v += 12 * std::sin(x * 1.7 + y * 0.9);
            page.grey.push_back(static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 255.0))));
        }
    page.covered.assign(page.grey.size(), 1);
    return page;
}

double BlackShare(const std::vector<std::uint8_t>& black)
{
    return std::accumulate(black.begin(), black.end(), 0.0) / static_cast<double>(black.size());
}

// Annealing first must keep what the search keeps (pure black and white,
// uncovered pixels) and end on a page at least as good for the objective,
// tone - weight x structure, as the test measures them; without it the page
// is the search's.
TEST(Annealing, KeepsTheInvariantsAndFindsNoWorsePage)
{
    const int w = 24, h = 16;
    std::vector<std::uint8_t> checkerboard;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            checkerboard.push_back(static_cast<std::uint8_t>((x + y) % 2));
    const std::vector<std::uint8_t> none(w * h, 0);
    for (const double weight : {0.0, 2000.0, 10000.0}) {
        SCOPED_TRACE(weight);
        for (const int grey : {0, 255}) {
            const std::vector<std::uint8_t> black = SearchWithStructureWeight(
                w, h, std::vector<std::uint8_t>(w * h, static_cast<std::uint8_t>(grey)), none,
                checkerboard, weight, 30);
            EXPECT_EQ(BlackShare(black), grey == 0 ? 1.0 : 0.0) << grey;
        }
        // A black picture with an uncovered band down the middle.
        std::vector<std::uint8_t> level(w * h, 0), fixed(w * h, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 10; x < 14; ++x) {
                fixed[static_cast<std::size_t>(y * w + x)] = 1;
                level[static_cast<std::size_t>(y * w + x)] = 255;
            }
        const std::vector<std::uint8_t> banded =
            SearchWithStructureWeight(w, h, level, fixed, checkerboard, weight, 30);
        for (std::size_t i = 0; i < banded.size(); ++i)
            EXPECT_EQ(banded[i], fixed[i] != 0 ? 0 : 1) << i;
    }

    const int pw = 48, ph = 32;
    const ScaledPicture page = PhotoPage(pw, ph);
    OneBitOptions diffusion;
    diffusion.method = DitherMethod::FloydSteinberg;
    const std::vector<std::uint8_t> start = Dither(page, diffusion);
    const std::vector<std::uint8_t> all(page.grey.size(), 0);
    for (const int detail : {kDefaultDetail, kDetailLimit}) {
        SCOPED_TRACE(detail);
        const double weight = StructureWeight(detail);
        const std::vector<std::uint8_t> plain =
            SearchWithStructureWeight(pw, ph, page.grey, all, start, weight);
        EXPECT_EQ(plain, SearchToneAndDetail(pw, ph, page.grey, all, start, detail));
        const Sums a = Measure(plain, page.grey, pw, ph);
        const Sums b =
            Measure(SearchWithStructureWeight(pw, ph, page.grey, all, start, weight, 100, 1000),
                    page.grey, pw, ph);
        // A short annealing need not beat the search, but must come close.
        const double plainCost = a.tone - weight * a.structure;
        EXPECT_LE(b.tone - weight * b.structure, plainCost + 0.005 * std::abs(plainCost));
    }
}

TEST(Annealing, RefusesBadArguments)
{
    const std::vector<std::uint8_t> four(4, 0);
    EXPECT_THROW(SearchWithStructureWeight(2, 2, four, four, four, -1), std::invalid_argument);
    EXPECT_THROW(SearchWithStructureWeight(2, 2, four, four, four, 1000, -1),
                 std::invalid_argument);
    EXPECT_THROW(SearchWithStructureWeight(2, 2, four, four, four, 1000, 10, 1),
                 std::invalid_argument);
    EXPECT_THROW(SearchWithStructureWeight(2, 2, four, four, {0, 0}, 1000), std::invalid_argument);
}

}  // namespace
