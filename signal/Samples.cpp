#include "signal/Samples.h"

#include "platform/ForkLocks.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <mutex>
#include <new>
#include <sys/mman.h>
#include <unordered_map>

namespace {

// The part of the budget that the arrays hold.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
std::atomic<std::size_t> s_iSampleBytes{0};

// Where an array starts inside its allocation. Every array is 64-byte
// aligned, so a vector load never splits a cache line; an array of at least
// kStaggerBytes starts at one of the 64 such offsets within a page in turn,
// so that large arrays of one power-of-two size (a block, the halves of the
// transform's work array, its tables) do not all map to the same cache sets.
// The word in front of the array holds the start of the allocation.
constexpr std::uintptr_t kAlign = 64;
constexpr std::uintptr_t kPage = 4096;
constexpr std::size_t kStaggerBytes = std::size_t{64} << 10;
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
std::atomic<unsigned> s_iNextOffset{0};

// The bytes of n doubles; no count that large fits into memory.
std::size_t BytesOf(std::size_t n) {
    if (n > SIZE_MAX / sizeof(double) / 2)
        throw std::bad_alloc();
    return n * sizeof(double);
}

std::size_t Padding(std::size_t bytes) {
    return (bytes >= kStaggerBytes ? kPage : kAlign) + sizeof(void*);
}

double* Place(void* base, std::size_t bytes) {
    const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(base) + sizeof(void*);
    std::uintptr_t data = (first + kAlign - 1) & ~(kAlign - 1);
    if (bytes >= kStaggerBytes) {
        const std::uintptr_t offset =
            s_iNextOffset.fetch_add(1, std::memory_order_relaxed) % (kPage / kAlign) * kAlign;
        data = (first - offset + kPage - 1) / kPage * kPage + offset;
    }
    reinterpret_cast<void**>(data)[-1] = base;
    return reinterpret_cast<double*>(data);
}

// Arrays of at least this size ask for huge pages: a fresh block of a
// long signal is then filled with one fault per 2 MiB instead of one per
// 4 KiB (most of the time of importing a long wave file), and its sweeps
// miss fewer address translations. Only a hint: nothing depends on it.
constexpr std::size_t kHugePageBytes = std::size_t{4} << 20;

void PreferHugePages(double* p, std::size_t bytes) {
    if (bytes < kHugePageBytes)
        return;
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(p) + kPage - 1) & ~(kPage - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(p) + bytes) & ~(kPage - 1);
    madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

// Replaces the reservation of n doubles by the allocation's usable size,
// which FreeSamples can ask again without being told n.
double* Counted(void* base, std::size_t n) {
    if (!base) {
        GiveBudget(n * sizeof(double));
        throw std::bad_alloc();
    }
    CountBudget(malloc_usable_size(base) - n * sizeof(double));
    s_iSampleBytes.fetch_add(malloc_usable_size(base), std::memory_order_relaxed);
    double* p = Place(base, n * sizeof(double));
    PreferHugePages(p, n * sizeof(double));
    return p;
}

// Gives an array back to the system and the budget.
void FreeCounted(double* p) {
    void* base = reinterpret_cast<void**>(p)[-1];
    s_iSampleBytes.fetch_sub(malloc_usable_size(base), std::memory_order_relaxed);
    GiveBudget(malloc_usable_size(base));
    std::free(base);
}

struct TPin {
    int count = 0;
    bool released = false;
};

// The pinned arrays; s_iPinned counts them so that FreeSamples takes the
// lock only while there are any.
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
std::mutex s_PinLock;
std::unordered_map<const double*, TPin> s_Pins;
std::atomic<int> s_iPinned{0};
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)
// A forked child finds the pins whole.
const bool s_bPinsHeldAcrossFork = (HoldAcrossFork(s_PinLock, 20), true);

} // namespace

double* AllocateZeroed(std::size_t n) {
    if (n == 0)
        return nullptr;
    const std::size_t bytes = BytesOf(n);
    TakeBudget(bytes);
    return Counted(std::calloc(bytes + Padding(bytes), 1), n);
}

double* AllocateUninitialized(std::size_t n) {
    if (n == 0)
        return nullptr;
    const std::size_t bytes = BytesOf(n);
    TakeBudget(bytes);
    return Counted(std::malloc(bytes + Padding(bytes)), n);
}

void FreeSamples(double* p) {
    if (!p)
        return;
    if (s_iPinned.load(std::memory_order_acquire) > 0) {
        const std::lock_guard<std::mutex> lock(s_PinLock);
        if (const auto it = s_Pins.find(p); it != s_Pins.end()) {
            it->second.released = true;
            return;
        }
    }
    FreeCounted(p);
}

double* ResizeSamples(double* p, std::size_t count, std::size_t n) {
    const std::size_t bytes = BytesOf(n);
    bool pinned = false;
    if (s_iPinned.load(std::memory_order_acquire) > 0) {
        const std::lock_guard<std::mutex> lock(s_PinLock);
        pinned = s_Pins.count(p) != 0;
    }
    if (pinned) {
        double* copy = AllocateUninitialized(n);
        std::memcpy(copy, p, sizeof(double) * std::min(count, n));
        FreeSamples(p);
        return copy;
    }
    void* base = reinterpret_cast<void**>(p)[-1];
    const std::size_t oldSize = malloc_usable_size(base);
    const std::size_t offset =
        reinterpret_cast<std::uintptr_t>(p) - reinterpret_cast<std::uintptr_t>(base);
    const std::size_t size = std::max(offset, Padding(bytes)) + bytes;
    if (size > oldSize)
        TakeBudget(size - oldSize);
    void* moved = std::realloc(base, size);
    if (moved == nullptr) {
        GiveBudget(size > oldSize ? size - oldSize : 0);
        throw std::bad_alloc();
    }
    // The budget and the sample bytes count the usable size, as for a fresh
    // array.
    const std::size_t newSize = malloc_usable_size(moved);
    const std::size_t counted = std::max(size, oldSize);
    if (newSize > counted)
        CountBudget(newSize - counted);
    else
        GiveBudget(counted - newSize);
    s_iSampleBytes.fetch_add(newSize - oldSize, std::memory_order_relaxed);
    // The samples stay where they are in the allocation while that keeps
    // them aligned, which a remapped array always does.
    auto* kept = reinterpret_cast<double*>(static_cast<char*>(moved) + offset);
    double* q = kept;
    if (reinterpret_cast<std::uintptr_t>(kept) % kAlign != 0) {
        q = Place(moved, bytes);
        std::memmove(q, kept, sizeof(double) * std::min(count, n));
    }
    reinterpret_cast<void**>(q)[-1] = moved;
    PreferHugePages(q, bytes);
    return q;
}

void PinSamples(double* p) {
    const std::lock_guard<std::mutex> lock(s_PinLock);
    TPin& pin = s_Pins[p];
    if (pin.count++ == 0)
        s_iPinned.fetch_add(1, std::memory_order_release);
}

void UnpinSamples(double* p) {
    bool release = false;
    {
        const std::lock_guard<std::mutex> lock(s_PinLock);
        const auto it = s_Pins.find(p);
        if (it == s_Pins.end() || --it->second.count > 0)
            return;
        release = it->second.released;
        s_Pins.erase(it);
        s_iPinned.fetch_sub(1, std::memory_order_release);
    }
    if (release)
        FreeCounted(p);
}

bool SamplesReleased(const double* p) {
    const std::lock_guard<std::mutex> lock(s_PinLock);
    const auto it = s_Pins.find(p);
    return it != s_Pins.end() && it->second.released;
}

bool SamplesPinned(const double* p) {
    if (s_iPinned.load(std::memory_order_acquire) == 0)
        return false;
    const std::lock_guard<std::mutex> lock(s_PinLock);
    return s_Pins.count(p) != 0;
}

std::size_t SampleBytesInUse() {
    return s_iSampleBytes.load(std::memory_order_relaxed);
}
