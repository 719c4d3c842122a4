#include "MemoryUse.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include <malloc.h>

namespace {

std::atomic<std::int64_t> gHeapInUse{0};
std::atomic<std::int64_t> gHeapPeak{0};

// Reads a "Name:   1234 kB" line of /proc/self/status; -1 when absent.
std::int64_t StatusBytes(const char* name)
{
    std::ifstream status("/proc/self/status");
    std::string key;
    std::int64_t kib = 0;
    std::string unit;
    while (status >> key) {
        if (key == name && status >> kib >> unit)
            return kib * 1024;
        status.ignore(1 << 12, '\n');
    }
    return -1;
}

// Lowers the resident high-water mark to the current resident size
// (Linux 4.0 and later).
bool ResetPeakRss()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
}

}  // namespace

#ifndef TAMVERO_NO_HEAP_COUNT

// glibc's own allocator under its exported second names; the functions below
// replace the public ones for the whole process, Qt included.
extern "C" {
void* __libc_malloc(std::size_t size) noexcept;
void* __libc_calloc(std::size_t count, std::size_t size) noexcept;
void* __libc_realloc(void* block, std::size_t size) noexcept;
void* __libc_memalign(std::size_t alignment, std::size_t size) noexcept;
void* __libc_valloc(std::size_t size) noexcept;
void* __libc_pvalloc(std::size_t size) noexcept;
void __libc_free(void* block) noexcept;
}

namespace {

void Count(std::int64_t change)
{
    const std::int64_t now = gHeapInUse.fetch_add(change, std::memory_order_relaxed) + change;
    std::int64_t peak = gHeapPeak.load(std::memory_order_relaxed);
    while (now > peak && !gHeapPeak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}

std::int64_t UsableSize(void* block)
{
    return block ? static_cast<std::int64_t>(malloc_usable_size(block)) : 0;
}

void* Counted(void* block)
{
    Count(UsableSize(block));
    return block;
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) noexcept { return Counted(__libc_malloc(size)); }
void* calloc(std::size_t count, std::size_t size) noexcept
{
    return Counted(__libc_calloc(count, size));
}
void* memalign(std::size_t alignment, std::size_t size) noexcept
{
    return Counted(__libc_memalign(alignment, size));
}
void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept
{
    return Counted(__libc_memalign(alignment, size));
}
void* valloc(std::size_t size) noexcept { return Counted(__libc_valloc(size)); }
void* pvalloc(std::size_t size) noexcept { return Counted(__libc_pvalloc(size)); }

int posix_memalign(void** result, std::size_t alignment, std::size_t size) noexcept
{
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* block = Counted(__libc_memalign(alignment, size));
    if (!block)
        return ENOMEM;
    *result = block;
    return 0;
}

void* realloc(void* block, std::size_t size) noexcept
{
    const std::int64_t before = UsableSize(block);
    void* moved = __libc_realloc(block, size);
    if (moved || size == 0)  // a failed realloc keeps the old block
        Count(UsableSize(moved) - before);
    return moved;
}

void* reallocarray(void* block, std::size_t count, std::size_t size) noexcept
{
    std::size_t bytes = 0;
    if (__builtin_mul_overflow(count, size, &bytes)) {
        errno = ENOMEM;
        return nullptr;
    }
    return realloc(block, bytes);
}

void free(void* block) noexcept
{
    Count(-UsableSize(block));
    __libc_free(block);
}

}  // extern "C"

bool tamvero::bench::HeapCounting() { return true; }

#else

bool tamvero::bench::HeapCounting() { return false; }

#endif

namespace tamvero::bench {

MemoryMeter::MemoryMeter()
{
    rssBase_ = ResetPeakRss() ? StatusBytes("VmRSS:") : -1;
    heapBase_ = gHeapInUse.load();
    gHeapPeak.store(heapBase_);
}

PeakMemory MemoryMeter::Peak() const
{
    PeakMemory peak;
    if (HeapCounting())
        peak.heapBytes = gHeapPeak.load() - heapBase_;
    if (rssBase_ >= 0) {
        const std::int64_t high = StatusBytes("VmHWM:");
        if (high >= 0)
            peak.rssBytes = high - rssBase_;
    }
    return peak;
}

}  // namespace tamvero::bench
