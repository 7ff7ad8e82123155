#include "signal/Samples.h"

#include <cstdlib>
#include <malloc.h>
#include <new>
#include <unistd.h>

namespace {

std::size_t s_iBytesInUse = 0;
std::size_t s_iBudget = 0; // 0 until set or first needed

std::size_t HalfThePhysicalMemory() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0)
        return static_cast<std::size_t>(-1);
    return static_cast<std::size_t>(pages) / 2 * static_cast<std::size_t>(pageSize);
}

// Throws unless n more doubles fit into the budget.
void Reserve(std::size_t n) {
    const std::size_t budget = SampleBudget();
    const std::size_t free = budget > s_iBytesInUse ? budget - s_iBytesInUse : 0;
    if (n > free / sizeof(double))
        throw std::bad_alloc();
}

double* Counted(void* p) {
    if (!p)
        throw std::bad_alloc();
    // The usable size, which FreeSamples can ask again without being told n.
    s_iBytesInUse += malloc_usable_size(p);
    return static_cast<double*>(p);
}

} // namespace

double* AllocateZeroed(std::size_t n) {
    if (n == 0)
        return nullptr;
    Reserve(n);
    return Counted(std::calloc(n, sizeof(double)));
}

double* AllocateUninitialized(std::size_t n) {
    if (n == 0)
        return nullptr;
    Reserve(n);
    return Counted(std::malloc(n * sizeof(double)));
}

void FreeSamples(double* p) {
    if (!p)
        return;
    s_iBytesInUse -= malloc_usable_size(p);
    std::free(p);
}

std::size_t SampleBytesInUse() {
    return s_iBytesInUse;
}

std::size_t SampleBudget() {
    if (s_iBudget == 0)
        s_iBudget = HalfThePhysicalMemory();
    return s_iBudget;
}

void SetSampleBudget(std::size_t bytes) {
    s_iBudget = bytes;
}
