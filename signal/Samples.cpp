#include "signal/Samples.h"

#include "platform/ForkLocks.h"
#include "platform/MemoryLimits.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <mutex>
#include <new>
#include <sys/mman.h>
#include <unordered_map>

namespace {

// Shared by every session and thread: memory is the process's.
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
std::atomic<std::size_t> s_iBytesInUse{0};
std::atomic<std::size_t> s_iBudget{0}; // 0 until set or first needed
std::atomic<void (*)()> s_pReleaser{nullptr};
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

// Half of what the process may use leaves the other half to everything
// else it holds; taking the whole of a cgroup's limit would let the system
// end the process when the samples are written.
std::size_t HalfTheUsableMemory() {
    const std::uint64_t half = UsableMemory() / 2;
    return half > SIZE_MAX ? SIZE_MAX : static_cast<std::size_t>(half);
}

// Takes n doubles from the budget; false when they do not fit. The check
// and the count are one step, so two threads cannot both take the last
// free bytes.
bool TryReserve(std::size_t n) {
    const std::size_t budget = SampleBudget();
    std::size_t used = s_iBytesInUse.load(std::memory_order_relaxed);
    do {
        const std::size_t free = budget > used ? budget - used : 0;
        if (n > free / sizeof(double))
            return false;
    } while (!s_iBytesInUse.compare_exchange_weak(used, used + n * sizeof(double),
                                                  std::memory_order_relaxed));
    return true;
}

// Takes n doubles from the budget, after giving cached arrays back if they
// do not fit; throws when they still do not.
void Reserve(std::size_t n) {
    if (TryReserve(n))
        return;
    if (void (*release)() = s_pReleaser.load(std::memory_order_relaxed))
        release();
    if (!TryReserve(n))
        throw std::bad_alloc();
}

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
        s_iBytesInUse.fetch_sub(n * sizeof(double), std::memory_order_relaxed);
        throw std::bad_alloc();
    }
    s_iBytesInUse.fetch_add(malloc_usable_size(base) - n * sizeof(double),
                            std::memory_order_relaxed);
    double* p = Place(base, n * sizeof(double));
    PreferHugePages(p, n * sizeof(double));
    return p;
}

// Gives an array back to the system and the budget.
void FreeCounted(double* p) {
    void* base = reinterpret_cast<void**>(p)[-1];
    s_iBytesInUse.fetch_sub(malloc_usable_size(base), std::memory_order_relaxed);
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
    Reserve(n);
    const std::size_t bytes = n * sizeof(double);
    return Counted(std::calloc(bytes + Padding(bytes), 1), n);
}

double* AllocateUninitialized(std::size_t n) {
    if (n == 0)
        return nullptr;
    Reserve(n);
    const std::size_t bytes = n * sizeof(double);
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

void SetBudgetReleaser(void (*release)()) {
    s_pReleaser.store(release, std::memory_order_relaxed);
}

std::size_t SampleBytesInUse() {
    return s_iBytesInUse.load(std::memory_order_relaxed);
}

std::size_t SampleBudget() {
    std::size_t budget = s_iBudget.load(std::memory_order_relaxed);
    if (budget == 0) {
        budget = HalfTheUsableMemory();
        s_iBudget.store(budget, std::memory_order_relaxed);
    }
    return budget;
}

void SetSampleBudget(std::size_t bytes) {
    s_iBudget.store(bytes, std::memory_order_relaxed);
}
