#include "signal/Samples.h"

#include <cstdlib>
#include <new>

double* AllocateZeroed(std::size_t n) {
    if (n == 0)
        return nullptr;
    void* p = std::calloc(n, sizeof(double));
    if (!p)
        throw std::bad_alloc();
    return static_cast<double*>(p);
}

double* AllocateUninitialized(std::size_t n) {
    if (n == 0)
        return nullptr;
    if (n > static_cast<std::size_t>(-1) / sizeof(double))
        throw std::bad_alloc();
    void* p = std::malloc(n * sizeof(double));
    if (!p)
        throw std::bad_alloc();
    return static_cast<double*>(p);
}

void FreeSamples(double* p) {
    std::free(p);
}
