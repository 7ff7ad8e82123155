#pragma once
// The averaged power spectral density of a real signal by Welch's method,
// as scipy.signal.welch(x, fs, nperseg=segment) computes it with its
// defaults: periodic Hann segments of `segment` samples, half overlapping
// (the last samples that fill no whole segment are left out), each with its
// mean removed, the one-sided density |X_k|^2 / (fs sum w^2), doubled but
// at 0 Hz and the Nyquist frequency, and the mean over the segments. Bin k
// lies at k fs / segment.
//
// The segments go to the pool's threads in groups fixed by their count
// alone, and the groups' sums are added in order, so the result is the same
// bits at any thread count. A stop (polled between groups) throws
// RunStopped before `psd` is written.
//
// Any thread may call this.
#include <cstdint>

class TRunControl;

// x holds n >= segment samples; segment is a power of two, at least 2; psd
// receives segment / 2 + 1 bins.
void WelchDensity(const double* x, std::int64_t n, int segment, double fs, double* psd,
                  TRunControl* control);
