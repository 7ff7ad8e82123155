#pragma once
// The one way the signal model gets and returns arrays of doubles.
//
// AllocateZeroed leaves large arrays to the system's zero pages instead of
// writing them, so a fresh block costs no pass over its memory;
// AllocateUninitialized is for arrays that are overwritten at once. Both
// throw std::bad_alloc instead of returning null (n == 0 gives null). Arrays
// are 64-byte aligned, and large ones start at changing offsets within their
// page; only FreeSamples may release them.
//
// Every array counts against the process's memory budget
// (platform/MemoryBudget.h): a request that does not fit throws
// std::bad_alloc before anything is allocated. Without the budget a script
// could ask for more memory than the machine has, be given it untouched,
// and be killed by the system when the samples are written.
//
// An array may be pinned by an owner outside the signal model (the Python
// module's arrays that share a block's samples): FreeSamples on a pinned
// array only marks it released, and the last UnpinSamples frees it. So a
// view of a block's samples never points at freed memory, whatever the
// block does to its array meanwhile.
//
// Any thread may call these: the budget is the process's, shared by every
// session, and its counter is atomic; the pins are kept under a mutex.
#include "platform/MemoryBudget.h"

#include <cstddef>

double* AllocateZeroed(std::size_t n);
double* AllocateUninitialized(std::size_t n);
void FreeSamples(double* p);
// The array p of `count` samples resized to n > 0 samples: the first
// min(count, n) keep their values, the others are unspecified. It may move
// (the old pointer is then invalid); large arrays grow and shrink without a
// copy where the system can remap their pages, and a pinned array is copied
// and released as FreeSamples releases it. Throws std::bad_alloc, with p
// untouched, when the larger size does not fit.
double* ResizeSamples(double* p, std::size_t count, std::size_t n);

// p is an array of AllocateZeroed or AllocateUninitialized that was not freed
// yet. Each pin is undone by one UnpinSamples.
void PinSamples(double* p);
void UnpinSamples(double* p);
// True when FreeSamples was called on the pinned array p: its block no
// longer holds it.
bool SamplesReleased(const double* p);
// True while p is pinned.
bool SamplesPinned(const double* p);

// Bytes held by the sample arrays now (a part of BudgetBytesInUse).
std::size_t SampleBytesInUse();
