#include "Annealing.h"

#include "SearchState.h"

#include <cmath>
#include <stdexcept>
#include <utility>

namespace tamvero::bench {

namespace {

// The eight neighbours a pixel may swap with.
constexpr int kNeighbours[8][2] = {{1, 0}, {-1, 0}, {0, 1},  {0, -1},
                                   {1, 1}, {-1, 1}, {1, -1}, {-1, -1}};

// Random toggles and swaps with a random neighbour, each taken when it gains
// or, when it loses, with the probability exp(-loss / temperature); the
// temperature falls geometrically to 1. The random numbers are a fixed
// xorshift sequence.
void Anneal(SearchState& search, int width, int height, int sweeps, double hot)
{
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    const auto next = [&] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    const auto below = [&](int n) {
        return static_cast<int>(next() % static_cast<std::uint64_t>(n));
    };
    const double moves = static_cast<double>(sweeps) * width * height;
    const double cooling = std::pow(1 / hot, 1 / moves);
    double temperature = hot;
    for (double i = 0; i < moves; i += 1, temperature *= cooling) {
        const int x = below(width), y = below(height);
        if (search.Fixed(x, y))
            continue;
        bool swap = false;
        int u = x, v = y;
        if (below(2) == 0) {
            const auto& n = kNeighbours[below(8)];
            u = x + n[0];
            v = y + n[1];
            swap = u >= 0 && u < width && v >= 0 && v < height && !search.Fixed(u, v) &&
                   search.White(u, v) != search.White(x, y);
        }
        const double delta = swap ? search.Delta(x, y, u, v) : search.Delta(x, y);
        const double chance = static_cast<double>(next() >> 11) / 9007199254740992.0;  // [0, 1)
        if (delta < 0 || chance < std::exp(-delta / temperature)) {
            if (swap)
                search.Switch(x, y, u, v);
            else
                search.Switch(x, y);
        }
    }
}

}  // namespace

std::vector<std::uint8_t>
SearchWithStructureWeight(int width, int height, const std::vector<std::uint8_t>& level,
                          const std::vector<std::uint8_t>& fixed, std::vector<std::uint8_t> start,
                          double structureWeight, int annealSweeps, double hotTemperature)
{
    if (!(structureWeight >= 0) || annealSweeps < 0 || !(hotTemperature > 1))
        throw std::invalid_argument("SearchWithStructureWeight: bad arguments");
    SearchState search(width, height, level, fixed, std::move(start), structureWeight);
    if (annealSweeps > 0)
        Anneal(search, width, height, annealSweeps, hotTemperature);
    search.Search();
    return search.Black();
}

}  // namespace tamvero::bench
