#pragma once
// The tone-and-detail search's state, for tools beside the library that move
// its pixels by hand before the search runs (bench/dither's annealing), or
// that choose its threads (tests). The programs call SearchToneAndDetail.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace tamvero {

class SearchState {
public:
    // As SearchToneAndDetail takes them, with the structure term's weight
    // given directly (grey levels squared per unit of SSIM).
    SearchState(int width, int height, const std::vector<std::uint8_t>& level,
                const std::vector<std::uint8_t>& fixed, std::vector<std::uint8_t> start,
                double structureWeight);
    ~SearchState();
    SearchState(const SearchState&) = delete;
    SearchState& operator=(const SearchState&) = delete;

    bool Fixed(int x, int y) const;
    bool White(int x, int y) const;
    // The change of the objective if pixel (x, y) switched colour, or it and
    // (u, v), a neighbour of the other colour, swapped. Neither may be fixed.
    double Delta(int x, int y) const;
    double Delta(int x, int y, int u, int v) const;
    void Switch(int x, int y);
    void Switch(int x, int y, int u, int v);

    // The search's passes from the page as it stands, as SearchToneAndDetail
    // runs them, on at most `threads` threads (0: as many as help). The page
    // is the same for any number.
    void Search(const std::atomic<bool>* stop = nullptr, unsigned threads = 0);
    // The page, 1 = black.
    std::vector<std::uint8_t> Black() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tamvero
