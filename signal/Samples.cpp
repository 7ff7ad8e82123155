#include "signal/Samples.h"

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>
#include <unistd.h>

namespace {

// Shared by every session and thread: memory is the process's.
std::atomic<std::size_t> s_iBytesInUse{0};
std::atomic<std::size_t> s_iBudget{0}; // 0 until set or first needed

std::size_t HalfThePhysicalMemory() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0)
        return static_cast<std::size_t>(-1);
    return static_cast<std::size_t>(pages) / 2 * static_cast<std::size_t>(pageSize);
}

// Takes n doubles from the budget, or throws when they do not fit. The
// check and the count are one step, so two threads cannot both take the
// last free bytes.
void Reserve(std::size_t n) {
    const std::size_t budget = SampleBudget();
    std::size_t used = s_iBytesInUse.load(std::memory_order_relaxed);
    do {
        const std::size_t free = budget > used ? budget - used : 0;
        if (n > free / sizeof(double))
            throw std::bad_alloc();
    } while (!s_iBytesInUse.compare_exchange_weak(used, used + n * sizeof(double),
                                                  std::memory_order_relaxed));
}

// Replaces the reservation of n doubles by the array's usable size, which
// FreeSamples can ask again without being told n.
double* Counted(void* p, std::size_t n) {
    if (!p) {
        s_iBytesInUse.fetch_sub(n * sizeof(double), std::memory_order_relaxed);
        throw std::bad_alloc();
    }
    s_iBytesInUse.fetch_add(malloc_usable_size(p) - n * sizeof(double), std::memory_order_relaxed);
    return static_cast<double*>(p);
}

} // namespace

double* AllocateZeroed(std::size_t n) {
    if (n == 0)
        return nullptr;
    Reserve(n);
    return Counted(std::calloc(n, sizeof(double)), n);
}

double* AllocateUninitialized(std::size_t n) {
    if (n == 0)
        return nullptr;
    Reserve(n);
    return Counted(std::malloc(n * sizeof(double)), n);
}

void FreeSamples(double* p) {
    if (!p)
        return;
    s_iBytesInUse.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
    std::free(p);
}

std::size_t SampleBytesInUse() {
    return s_iBytesInUse.load(std::memory_order_relaxed);
}

std::size_t SampleBudget() {
    std::size_t budget = s_iBudget.load(std::memory_order_relaxed);
    if (budget == 0) {
        budget = HalfThePhysicalMemory();
        s_iBudget.store(budget, std::memory_order_relaxed);
    }
    return budget;
}

void SetSampleBudget(std::size_t bytes) {
    s_iBudget.store(bytes, std::memory_order_relaxed);
}
