// Each method's exact output on small pages, against a model written here
// from the method's published description, and the tone-and-detail search's
// invariants, measured with a blur and an SSIM computed here in doubles.
#include "Dither.h"
#include "SearchState.h"
#include "ToneAndDetail.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numeric>
#include <ostream>
#include <string>

using namespace tamvero;

namespace {

struct Fixture {
    const char* name;
    int width, height;
    std::function<int(int, int)> level;
};

// A ramp, a dark disc on a light ground with a grey rim, and flat greys.
const Fixture kFixtures[] = {
    {"Ramp", 16, 6, [](int x, int) { return x * 17; }},
    {"Disc", 16, 16,
     [](int x, int y) {
         const double r = std::hypot(x - 7.5, y - 7.5);
         return r < 5 ? 40 : r < 6 ? 128 : 220;
     }},
    {"Grey64", 8, 4, [](int, int) { return 64; }},
    {"Grey128", 8, 4, [](int, int) { return 128; }},
    {"Grey191", 8, 4, [](int, int) { return 191; }},
    {"Grey12", 16, 16, [](int, int) { return 12; }},
};

void PrintTo(const Fixture& f, std::ostream* out) { *out << f.name; }

ScaledPicture Page(const Fixture& f)
{
    ScaledPicture page{f.width, f.height, {}, {}};
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x)
            page.grey.push_back(static_cast<std::uint8_t>(f.level(x, y)));
    page.covered.assign(page.grey.size(), 1);
    return page;
}

struct Share {
    int dx, dy, sixteenths;  // dx along the row's direction of travel
};

// Error diffusion as published, serpentine: rows alternate direction. Levels
// and errors are kept in sixteenths of a grey level; each share is rounded
// toward zero; with `whole`, the last neighbour takes what rounding left.
std::vector<std::uint8_t> ModelDiffusion(const ScaledPicture& page,
                                         const std::vector<Share>& shares, int parts, bool whole)
{
    const int w = page.width, h = page.height;
    std::vector<int> v;
    for (const std::uint8_t g : page.grey)
        v.push_back(g * 16);
    std::vector<std::uint8_t> out(v.size());
    for (int y = 0; y < h; ++y) {
        const bool rightward = y % 2 == 0;
        for (int k = 0; k < w; ++k) {
            const int x = rightward ? k : w - 1 - k;
            const int here = v[static_cast<std::size_t>(y * w + x)];
            const bool black = here < 128 * 16;
            out[static_cast<std::size_t>(y * w + x)] = black ? 1 : 0;
            const int error = black ? here : here - 255 * 16;
            int given = 0;
            for (std::size_t i = 0; i < shares.size(); ++i) {
                const int part = whole && i + 1 == shares.size()
                                     ? error - given
                                     : error * shares[i].sixteenths / parts;
                given += part;
                const int tx = x + (rightward ? shares[i].dx : -shares[i].dx);
                const int ty = y + shares[i].dy;
                if (tx >= 0 && tx < w && ty < h)
                    v[static_cast<std::size_t>(ty * w + tx)] += part;
            }
        }
    }
    return out;
}

// Bayer's matrix by its recursion: M(2n) = [4M, 4M + 2; 4M + 3, 4M + 1].
std::vector<std::vector<int>> Bayer(int n)
{
    std::vector<std::vector<int>> m{{0}};
    for (int size = 1; size < n; size *= 2) {
        std::vector<std::vector<int>> next(static_cast<std::size_t>(2 * size),
                                           std::vector<int>(static_cast<std::size_t>(2 * size)));
        const int add[2][2] = {{0, 2}, {3, 1}};
        for (int by = 0; by < 2; ++by)
            for (int bx = 0; bx < 2; ++bx)
                for (int y = 0; y < size; ++y)
                    for (int x = 0; x < size; ++x)
                        next[static_cast<std::size_t>(by * size + y)]
                            [static_cast<std::size_t>(bx * size + x)] =
                                4 * m[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] +
                                add[by][bx];
        m = next;
    }
    return m;
}

// Black where the level lies below the cell's step, (m + 1/2) / 64 of white.
std::vector<std::uint8_t> ModelOrdered(const ScaledPicture& page)
{
    const auto m = Bayer(8);
    std::vector<std::uint8_t> out;
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x) {
            const double level = page.grey[static_cast<std::size_t>(y * page.width + x)] / 255.0;
            const int cell = m[static_cast<std::size_t>(y % 8)][static_cast<std::size_t>(x % 8)];
            out.push_back(level < (cell + 0.5) / 64 ? 1 : 0);
        }
    return out;
}

std::vector<std::uint8_t> Model(DitherMethod method, const ScaledPicture& page)
{
    switch (method) {
    case DitherMethod::FloydSteinberg:
        return ModelDiffusion(page, {{1, 0, 7}, {-1, 1, 3}, {0, 1, 5}, {1, 1, 1}}, 16, true);
    case DitherMethod::Atkinson:
        // An eighth to each of six neighbours; the other quarter is dropped.
        return ModelDiffusion(
            page, {{1, 0, 1}, {2, 0, 1}, {-1, 1, 1}, {0, 1, 1}, {1, 1, 1}, {0, 2, 1}}, 8, false);
    case DitherMethod::Ordered: return ModelOrdered(page);
    default: return {};
    }
}

std::string Picture(const std::vector<std::uint8_t>& black, int width)
{
    std::string s;
    for (std::size_t i = 0; i < black.size(); ++i) {
        s += black[i] != 0 ? '#' : '.';
        if ((i + 1) % static_cast<std::size_t>(width) == 0)
            s += '\n';
    }
    return s;
}

using PinCase = std::tuple<DitherMethod, Fixture>;

class Pinned : public testing::TestWithParam<PinCase> {};

std::string PinName(const testing::TestParamInfo<PinCase>& param)
{
    const char* method = std::get<0>(param.param) == DitherMethod::FloydSteinberg ? "FloydSteinberg"
                         : std::get<0>(param.param) == DitherMethod::Atkinson     ? "Atkinson"
                                                                                  : "Ordered";
    return std::string(method) + "_" + std::get<1>(param.param).name;
}

TEST_P(Pinned, EqualsTheModel)
{
    const auto& [method, fixture] = GetParam();
    const ScaledPicture page = Page(fixture);
    OneBitOptions options;
    options.method = method;
    EXPECT_EQ(Picture(Dither(page, options), page.width), Picture(Model(method, page), page.width));
}

INSTANTIATE_TEST_SUITE_P(Methods, Pinned,
                         testing::Combine(testing::Values(DitherMethod::FloydSteinberg,
                                                          DitherMethod::Atkinson,
                                                          DitherMethod::Ordered),
                                          testing::ValuesIn(kFixtures)),
                         PinName);

TEST(Pinned, ByHand)
{
    // Cases small enough to work out on paper, in sixteenths of a grey level.
    // Floyd-Steinberg on a row of 96s (1536): black, 672 ahead; 2208, white,
    // error 2208 - 4080 = -1872, -819 ahead; 717, black, 313 ahead; 1849,
    // still below the middle (2048): black.
    ScaledPicture row{4, 1, std::vector<std::uint8_t>(4, 96), std::vector<std::uint8_t>(4, 1)};
    OneBitOptions options;
    options.method = DitherMethod::FloydSteinberg;
    EXPECT_EQ(Picture(Dither(row, options), 4), "#.##\n");
    // A 2 x 2 of 100s (1600): top left black, 700 ahead, 500 below, 100
    // below ahead; top right 2300, white, error -1780: -333 below behind,
    // -556 below. The second row runs right to left: 1600 + 100 - 556 =
    // 1144, black, 500 ahead; the bottom left 1600 + 500 - 333 + 500 = 2267,
    // white.
    ScaledPicture square{2, 2, std::vector<std::uint8_t>(4, 100), std::vector<std::uint8_t>(4, 1)};
    EXPECT_EQ(Picture(Dither(square, options), 2), "#.\n.#\n");
    // Ordered at level 12: black where the cell is 3 or more, so per 8 x 8
    // tile white only at cells 0 (0, 0), 1 (4, 4) and 2 (4, 0).
    ScaledPicture flat{8, 8, std::vector<std::uint8_t>(64, 12), std::vector<std::uint8_t>(64, 1)};
    options.method = DitherMethod::Ordered;
    const std::vector<std::uint8_t> black = Dither(flat, options);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool white = (x == 0 && y == 0) || (x == 4 && y == 4) || (x == 4 && y == 0);
            EXPECT_EQ(black[static_cast<std::size_t>(y * 8 + x)], white ? 0 : 1) << x << "," << y;
        }
}

// The blur and the local statistics of the figures in bench/photos: a
// Gaussian of sigma 1.5 cut at radius 5, renormalised at the edges (which
// only the blur needs: SSIM's mean is over the windows wholly inside).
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

struct Figures {
    double tone, structure;
};

Figures Measure(const std::vector<std::uint8_t>& black, const std::vector<std::uint8_t>& grey,
                int w, int h)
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
    Figures f{0, 0};
    int windows = 0;
    for (std::size_t i = 0; i < grey.size(); ++i) {
        f.tone += (mr[i] - mg[i]) * (mr[i] - mg[i]);
        const int x = static_cast<int>(i) % w, y = static_cast<int>(i) / w;
        if (x < 5 || y < 5 || x >= w - 5 || y >= h - 5)
            continue;  // SSIM's mean: the windows wholly inside
        const double vr = mrr[i] - mr[i] * mr[i], vg = mgg[i] - mg[i] * mg[i],
                     cov = mrg[i] - mr[i] * mg[i];
        f.structure += (2 * mr[i] * mg[i] + c1) * (2 * cov + c2) /
                       ((mr[i] * mr[i] + mg[i] * mg[i] + c1) * (vr + vg + c2));
        ++windows;
    }
    f.tone /= static_cast<double>(grey.size());
    f.structure /= windows;
    return f;
}

// A small photo-like page: a face-like disc, a gradient and some texture.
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

std::vector<std::uint8_t> Search(const std::vector<std::uint8_t>& level, int w, int h, int detail,
                                 std::vector<std::uint8_t> start = {})
{
    if (start.empty()) {
        // A poor start on purpose: a checkerboard.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                start.push_back(static_cast<std::uint8_t>((x + y) % 2));
    }
    return SearchToneAndDetail(w, h, level, std::vector<std::uint8_t>(level.size(), 0), start,
                               detail);
}

double BlackShare(const std::vector<std::uint8_t>& black)
{
    return std::accumulate(black.begin(), black.end(), 0.0) / static_cast<double>(black.size());
}

TEST(ToneAndDetail, PureBlackAndWhiteStayPure)
{
    for (const int detail : {0, kDefaultDetail, kDetailLimit}) {
        EXPECT_EQ(BlackShare(Search(std::vector<std::uint8_t>(24 * 16, 0), 24, 16, detail)), 1.0)
            << detail;
        EXPECT_EQ(BlackShare(Search(std::vector<std::uint8_t>(24 * 16, 255), 24, 16, detail)), 0.0)
            << detail;
    }
}

TEST(ToneAndDetail, FlatAreasKeepTheirTone)
{
    // Tone alone: every grey gets its share of black.
    for (const int grey : {24, 64, 128, 191, 232}) {
        const std::vector<std::uint8_t> black =
            Search(std::vector<std::uint8_t>(48 * 32, static_cast<std::uint8_t>(grey)), 48, 32, 0);
        EXPECT_NEAR(BlackShare(black), 1 - grey / 255.0, 0.02) << grey;
    }
    // At the default detail the middle greys keep theirs too; only greys
    // near black or white may become solid, which the structure term prefers.
    for (const int grey : {64, 100, 128, 160, 191}) {
        const std::vector<std::uint8_t> black =
            Search(std::vector<std::uint8_t>(48 * 32, static_cast<std::uint8_t>(grey)), 48, 32,
                   kDefaultDetail);
        EXPECT_NEAR(BlackShare(black), 1 - grey / 255.0, 0.03) << grey;
    }
}

TEST(ToneAndDetail, FixedPixelsStayWhite)
{
    // A black picture whose middle columns are not covered.
    const int w = 20, h = 10;
    std::vector<std::uint8_t> level(w * h, 0), fixed(w * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 8; x < 12; ++x) {
            fixed[static_cast<std::size_t>(y * w + x)] = 1;
            level[static_cast<std::size_t>(y * w + x)] = 255;
        }
    const std::vector<std::uint8_t> black =
        SearchToneAndDetail(w, h, level, fixed, std::vector<std::uint8_t>(w * h, 1), kDetailLimit);
    for (std::size_t i = 0; i < black.size(); ++i)
        EXPECT_EQ(black[i], fixed[i] != 0 ? 0 : 1) << i;
}

TEST(ToneAndDetail, DetailTradesToneForStructure)
{
    const int w = 48, h = 32;
    const ScaledPicture page = PhotoPage(w, h);
    OneBitOptions options;
    options.method = DitherMethod::FloydSteinberg;
    const Figures diffusion = Measure(Dither(page, options), page.grey, w, h);
    options.method = DitherMethod::Best;
    Figures previous{0, 0};
    for (const int detail : {0, kDefaultDetail, kDetailLimit}) {
        options.detail = detail;
        const Figures f = Measure(Dither(page, options), page.grey, w, h);
        SCOPED_TRACE(detail);
        if (detail == 0) {
            EXPECT_LT(f.tone, diffusion.tone);  // closer tone than diffusion
        } else {
            EXPECT_GT(f.structure, previous.structure);  // more detail: more structure
            EXPECT_GT(f.tone, previous.tone);            // bought with tone
        }
        if (detail == kDefaultDetail) {
            EXPECT_GT(f.structure, 1.3 * diffusion.structure);
        }
        previous = f;
    }
}

TEST(ToneAndDetail, MirroredPictureGetsAsGoodAResult)
{
    // The search runs in reading order, so a mirrored picture need not give
    // the mirrored page, but it must give one as good.
    const int w = 48, h = 32;
    const ScaledPicture page = PhotoPage(w, h);
    ScaledPicture mirrored = page;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            mirrored.grey[static_cast<std::size_t>(y * w + x)] =
                page.grey[static_cast<std::size_t>(y * w + (w - 1 - x))];
    OneBitOptions options;
    const Figures a = Measure(Dither(page, options), page.grey, w, h);
    const Figures b = Measure(Dither(mirrored, options), mirrored.grey, w, h);
    EXPECT_NEAR(a.tone, b.tone, 0.15 * a.tone);
    EXPECT_NEAR(a.structure, b.structure, 0.1 * a.structure);
}

// The search runs strips of the page on threads: the page must not depend
// on how many there are (a page of the handset's width has eight strips).
TEST(ToneAndDetail, SamePageOnAnyNumberOfThreads)
{
    const int w = 112, h = 64;
    const ScaledPicture page = PhotoPage(w, h);
    OneBitOptions diffusion;
    diffusion.method = DitherMethod::FloydSteinberg;
    const std::vector<std::uint8_t> start = Dither(page, diffusion);
    const std::vector<std::uint8_t> none(page.grey.size(), 0);
    for (const int detail : {0, kDefaultDetail, kDetailLimit}) {
        SCOPED_TRACE(detail);
        std::vector<std::uint8_t> first;
        for (const unsigned threads : {1u, 2u, 3u, 4u}) {
            SearchState search(w, h, page.grey, none, start, StructureWeight(detail));
            search.Search(nullptr, threads);
            if (threads == 1)
                first = search.Black();
            else
                EXPECT_EQ(search.Black(), first) << threads << " threads";
        }
        EXPECT_EQ(first, SearchToneAndDetail(w, h, page.grey, none, start, detail));
    }
}

TEST(ToneAndDetail, RefusesBadArguments)
{
    const std::vector<std::uint8_t> four(4, 0);
    EXPECT_THROW(SearchToneAndDetail(2, 2, four, four, four, 101), std::invalid_argument);
    EXPECT_THROW(SearchToneAndDetail(2, 2, four, four, four, -1), std::invalid_argument);
    EXPECT_THROW(SearchToneAndDetail(2, 2, four, four, {0, 0, 0}, 50), std::invalid_argument);
    EXPECT_THROW(SearchToneAndDetail(0, 2, {}, {}, {}, 50), std::invalid_argument);
}

// A second fixed input: a ring and a hard diagonal edge, with a white
// margin the picture does not cover (3 columns at the left, 2 rows at the
// top), so that the fixed pixels and the windows at the page's edges count.
ScaledPicture FramedRing(int w, int h)
{
    ScaledPicture page{w, h, {}, {}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double r = std::hypot(x - w * 0.6, y - h * 0.5);
            double v = x + y < w / 2 ? 40 : 170 + 2.0 * y;
            if (r > 6 && r < 10)
                v = 90 + 8 * std::cos(x * 0.7);
            page.grey.push_back(static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 255.0))));
            page.covered.push_back(x >= 3 && y >= 2 ? 1 : 0);
        }
    return page;
}

std::uint64_t Fnv1a(const std::vector<std::uint8_t>& bytes)
{
    std::uint64_t h = 14695981039346656037u;
    for (const std::uint8_t b : bytes) {
        h ^= b;
        h *= 1099511628211u;
    }
    return h;
}

struct SearchPin {
    const char* input;
    int detail;
    std::uint64_t page;  // FNV-1a 64 of the page's bytes, 1 = black
};

class SearchPinned : public testing::TestWithParam<SearchPin> {};

// The search's exact pages. These hashes were taken once from the search as
// it stood, as a pin: they prove that a change of the windows' reach, of the
// windows at the page's edges, of the detail's interpolation or of a
// kernel weight (or a faster search that is meant to give the same bytes)
// changes nothing, and that every build (the Windows one too) gives the same
// pages. They say nothing of the pages' quality, which the bench measures
// (bench/photos/measure.py). A deliberate change of the method takes new ones.
TEST_P(SearchPinned, GivesTheSamePageInEveryBuild)
{
    const SearchPin& pin = GetParam();
    const ScaledPicture page =
        std::string(pin.input) == "portrait" ? PhotoPage(48, 32) : FramedRing(40, 28);
    OneBitOptions options;
    options.method = DitherMethod::Best;
    options.detail = pin.detail;
    const std::vector<std::uint8_t> black = Dither(page, options);
    EXPECT_EQ(Fnv1a(black), pin.page) << std::hex << "0x" << Fnv1a(black) << "u";
}

INSTANTIATE_TEST_SUITE_P(Pages, SearchPinned,
                         testing::Values(SearchPin{"portrait", 0, 0xce44e975c0322a54u},
                                         SearchPin{"portrait", 25, 0x3aefab41575e4958u},
                                         SearchPin{"portrait", 50, 0x8023260d226e0da8u},
                                         SearchPin{"portrait", 75, 0xb4b65064ee7c5ffbu},
                                         SearchPin{"portrait", 100, 0x15b9447e5d3e26b6u},
                                         SearchPin{"ring", 0, 0x16863742f2b2482au},
                                         SearchPin{"ring", 25, 0x4b89342092c6245au},
                                         SearchPin{"ring", 50, 0xffd90136678f93acu},
                                         SearchPin{"ring", 75, 0xdc4d296f1be02d50u},
                                         SearchPin{"ring", 100, 0x40101c21eb39e491u}),
                         [](const testing::TestParamInfo<SearchPin>& param) {
                             return std::string(param.param.input) + "Detail" +
                                    std::to_string(param.param.detail);
                         });

// Smooth by the 5 x 5 window's standard deviation, strictly under 4 grey
// levels, over the window's pixels inside the page. Columns alternating
// between 100 and 100 + A: a window of 5 columns holds 3 of one level and 2
// of the other, a standard deviation of A x sqrt(6) / 5 = 0.490 A; at the
// edge, 3 columns (2 and 1) give 0.471 A and 4 columns (2 and 2) exactly
// 0.5 A. So at A = 8 only the second and the last but one column, at
// exactly 4, are not smooth.
struct SmoothCase {
    int amplitude;
    const char* smooth;  // per column: S smooth, . not
};

class SmoothAreas : public testing::TestWithParam<SmoothCase> {};

TEST_P(SmoothAreas, AreTheWindowsOfLowSpread)
{
    const int w = 9, h = 6;
    std::vector<std::uint8_t> level;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            level.push_back(static_cast<std::uint8_t>(100 + (x % 2) * GetParam().amplitude));
    std::vector<std::uint8_t> fixed(level.size(), kSearched);
    MarkSmoothAreas(w, h, level, fixed);
    for (int y = 0; y < h; ++y) {
        std::string row;
        for (int x = 0; x < w; ++x)
            row += fixed[static_cast<std::size_t>(y * w + x)] == kDotsApart ? 'S' : '.';
        EXPECT_EQ(row, GetParam().smooth) << "row " << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Columns, SmoothAreas,
                         testing::Values(SmoothCase{0, "SSSSSSSSS"}, SmoothCase{7, "SSSSSSSSS"},
                                         SmoothCase{8, "S.SSSSS.S"}, SmoothCase{9, "........."}),
                         [](const testing::TestParamInfo<SmoothCase>& param) {
                             return "Amplitude" + std::to_string(param.param.amplitude);
                         });

TEST(SmoothAreas, LeaveUncoveredPixelsOutOfTheSpread)
{
    // A flat grey with an uncovered (white) column: its neighbours stay
    // smooth, and it stays white.
    const int w = 9, h = 5;
    std::vector<std::uint8_t> level(w * h, 90), fixed(w * h, kSearched);
    for (int y = 0; y < h; ++y) {
        fixed[static_cast<std::size_t>(y * w + 4)] = kStaysWhite;
        level[static_cast<std::size_t>(y * w + 4)] = 255;
    }
    MarkSmoothAreas(w, h, level, fixed);
    for (int i = 0; i < w * h; ++i)
        EXPECT_EQ(fixed[static_cast<std::size_t>(i)], i % w == 4 ? kStaysWhite : kDotsApart) << i;
}

// The mean size of the 4-connected patches of the less frequent colour
// (white on a grey darker than the middle, black on a lighter one): 1 when
// every dot stands alone.
double MinorityPatch(const std::vector<std::uint8_t>& black, const std::vector<std::uint8_t>& grey,
                     int w, int h)
{
    std::vector<std::uint8_t> minority(black.size());
    for (std::size_t i = 0; i < black.size(); ++i)
        minority[i] = (grey[i] < 128) == (black[i] == 0) ? 1 : 0;
    int pixels = 0, patches = 0;
    std::vector<std::size_t> stack;
    for (std::size_t first = 0; first < minority.size(); ++first) {
        if (minority[first] != 1)
            continue;
        ++patches;
        minority[first] = 2;
        stack.push_back(first);
        while (!stack.empty()) {
            const std::size_t i = stack.back();
            stack.pop_back();
            ++pixels;
            const int x = static_cast<int>(i) % w, y = static_cast<int>(i) / w;
            const int around[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto& n : around) {
                if (n[0] < 0 || n[0] >= w || n[1] < 0 || n[1] >= h)
                    continue;
                const std::size_t j = static_cast<std::size_t>(n[1] * w + n[0]);
                if (minority[j] == 1) {
                    minority[j] = 2;
                    stack.push_back(j);
                }
            }
        }
    }
    return patches == 0 ? 0 : static_cast<double>(pixels) / patches;
}

struct SmoothPage {
    const char* name;
    std::function<int(int, int)> level;
};

void PrintTo(const SmoothPage& p, std::ostream* out) { *out << p.name; }

class CalmInSmoothAreas : public testing::TestWithParam<SmoothPage> {};

// A smooth grey (a wall, a sky) must look as even as error diffusion makes
// it: the search used to merge its dots into dashes and mazes, at every
// detail. Pages at the greys where it did most.
TEST_P(CalmInSmoothAreas, DotsStayAsDispersedAsErrorDiffusions)
{
    const int w = 64, h = 40;
    ScaledPicture page{w, h, {}, {}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            page.grey.push_back(static_cast<std::uint8_t>(GetParam().level(x, y)));
    page.covered.assign(page.grey.size(), 1);
    OneBitOptions options;
    options.method = DitherMethod::FloydSteinberg;
    const double diffusion = MinorityPatch(Dither(page, options), page.grey, w, h);
    options.method = DitherMethod::Best;
    for (const int detail : {0, kDefaultDetail, kDetailLimit}) {
        options.detail = detail;
        const std::vector<std::uint8_t> black = Dither(page, options);
        EXPECT_LE(MinorityPatch(black, page.grey, w, h), diffusion) << "detail " << detail;
        const double mean = std::accumulate(page.grey.begin(), page.grey.end(), 0.0) /
                            static_cast<double>(page.grey.size());
        EXPECT_NEAR(BlackShare(black), 1 - mean / 255, 0.02) << "detail " << detail;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pages, CalmInSmoothAreas,
    testing::Values(SmoothPage{"Grey80", [](int, int) { return 80; }},
                    SmoothPage{"Grey190", [](int, int) { return 190; }},
                    // A grain of one level, a fixed pattern.
                    SmoothPage{"Grain110",
                               [](int x, int y) { return 110 + (x * 7 + y * 3) % 5 / 2; }},
                    // A sky: 1.5 levels a column, the window's spread 2.1.
                    SmoothPage{"Ramp", [](int x, int) { return 70 + x * 3 / 2; }}),
    [](const testing::TestParamInfo<SmoothPage>& param) { return param.param.name; });

TEST(ToneAndDetail, StructureWeightRisesWithDetail)
{
    EXPECT_EQ(StructureWeight(0), 0);
    for (int detail = 1; detail <= kDetailLimit; ++detail)
        EXPECT_GT(StructureWeight(detail), StructureWeight(detail - 1)) << detail;
}

TEST(ChosenMethod, AutoFollowsThePicturesVerdictANamedMethodRunsAsNamed)
{
    ScaledPicture logo{40, 20, {}, std::vector<std::uint8_t>(800, 1)};
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            logo.grey.push_back(x > 10 && x < 30 && y > 5 ? 0 : (x < 5 ? 180 : 255));
    logo.drawing = true;
    OneBitOptions options;
    EXPECT_EQ(options.method, DitherMethod::Auto);
    EXPECT_EQ(ChosenMethod(logo, options), DitherMethod::Threshold);
    const ScaledPicture photo = PhotoPage(48, 32);
    EXPECT_EQ(ChosenMethod(photo, options), DitherMethod::Best);
    // A named method is kept, drawing or not: Best on a drawing searches.
    for (const DitherMethod named : {DitherMethod::Best, DitherMethod::Atkinson}) {
        options.method = named;
        EXPECT_EQ(ChosenMethod(logo, options), named);
    }
    options.method = DitherMethod::Threshold;
    EXPECT_EQ(ChosenMethod(photo, options), DitherMethod::Threshold);
    options.method = DitherMethod::Best;
    OneBitOptions threshold;
    threshold.method = DitherMethod::Threshold;
    EXPECT_NE(Dither(logo, options), Dither(logo, threshold));
}

}  // namespace
