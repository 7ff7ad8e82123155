#pragma once
// The one way the signal model gets and returns arrays of doubles.
//
// AllocateZeroed leaves large arrays to the system's zero pages instead of
// writing them, so a fresh block costs no pass over its memory;
// AllocateUninitialized is for arrays that are overwritten at once. Both
// throw std::bad_alloc instead of returning null (n == 0 gives null).
#include <cstddef>

double* AllocateZeroed(std::size_t n);
double* AllocateUninitialized(std::size_t n);
void FreeSamples(double* p);
