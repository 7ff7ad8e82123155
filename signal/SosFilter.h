#pragma once
// Running a cascade of second-order sections (signal/Butterworth.h) over
// samples, in double: one causal pass from a zero state, as
// scipy.signal.sosfilt, and the zero-phase forward-backward pass of
// scipy.signal.sosfiltfilt with its defaults (odd extension of 3 x the
// cascade's taps at each end, the steady-state initial conditions of
// sosfilt_zi scaled by the first sample of each pass). Each section is the
// transposed direct form II with scipy's order of operations, so that the
// samples round as scipy's do.
//
// Both read `x` and write `y` (which may be x) only at their end, from an
// array of their own taken from the memory budget: n samples for the causal
// pass, n + 2 x the padding for the zero-phase pass. They poll `control`
// between pieces of samples; a stop throws RunStopped with y as it was.
//
// A long signal whose filter settles within a fraction of a block goes in
// blocks on the pool's threads, each from the state that a run over the
// samples before it (until the slowest pole has decayed to 2^-120) leaves:
// the blocks depend on the length and the filter alone, so the samples are
// the same bits at any thread count, and within a few units of 1e-16 of one
// pass from the start.
//
// Any thread may call these.
#include <cstdint>
#include <vector>

#include "signal/Butterworth.h"

class TRunControl;

// The padding of each end that the zero-phase pass needs; it takes only
// signals of more samples than that.
int ZeroPhasePadding(const std::vector<TSection>& sections);

void FilterCausal(const std::vector<TSection>& sections, const double* x, double* y, std::int64_t n,
                  TRunControl* control);
void FilterZeroPhase(const std::vector<TSection>& sections, const double* x, double* y,
                     std::int64_t n, TRunControl* control);
