#pragma once
// Peak extra memory of one call, measured two ways: the heap bytes in use
// (this program replaces the C allocation functions and counts the usable
// size of every block, so it sees Qt's malloc as well as our operator new),
// and the resident set's high-water mark, which also sees mmap and stacks.

#include <cstdint>

namespace tamvero::bench {

// False when the allocation functions are not replaced (sanitizer builds,
// whose runtime owns malloc).
bool HeapCounting();

struct PeakMemory {
    std::int64_t heapBytes = -1;  // -1 when not measured
    std::int64_t rssBytes = -1;
};

// Starts a measurement: remembers the heap in use and resets the process's
// peak resident set to its current size.
class MemoryMeter {
public:
    MemoryMeter();
    // The peaks since construction, above what was in use then.
    PeakMemory Peak() const;

private:
    std::int64_t heapBase_ = 0;
    std::int64_t rssBase_ = -1;
};

}  // namespace tamvero::bench
