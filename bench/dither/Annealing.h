#pragma once
// The tone-and-detail search at a structure weight given directly, for
// measuring the trade between tone and structure (bench/photos), with
// simulated annealing before it as a choice: that many random toggles and
// swaps per pixel, the temperature falling from `hotTemperature` to 1, to
// see how far the search's own page is from the best page it can find.
// Annealing is far slower and calls std::exp, so its pages are not promised
// equal across builds; without it the page is SearchToneAndDetail's at that
// weight.

#include <cstdint>
#include <vector>

namespace tamvero::bench {

std::vector<std::uint8_t> SearchWithStructureWeight(int width, int height,
                                                    const std::vector<std::uint8_t>& level,
                                                    const std::vector<std::uint8_t>& fixed,
                                                    std::vector<std::uint8_t> start,
                                                    double structureWeight, int annealSweeps = 0,
                                                    double hotTemperature = 2000);

}  // namespace tamvero::bench
