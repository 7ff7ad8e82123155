#pragma once
// The exact transform the program's fast one is measured against: a
// discrete Fourier transform in long double (FFTW's long double plans),
// whose own error, near 1e-19, is far below that of any double transform.
// Values are laid out as Block::FFT lays them out: for N = 2H, the real
// parts of bins 0 .. H - 1, the Nyquist bin, then the imaginary parts of
// bins 1 .. H - 1, scaled by 2 / sqrt(N). An odd sample at the end is left
// as it is. Not thread-safe (FFTW's planner): call from one thread.
#include <cstddef>
#include <vector>

namespace oracle {

using Exact = std::vector<long double>;

// The spectrum of x in the split layout (N >= 2).
Exact Forward(const std::vector<double>& x);
// The signal whose spectrum is y (N a power of two, 1 included).
Exact Inverse(const std::vector<double>& y);

// The largest deviation of actual from expected over the largest magnitude
// of expected (0 when expected is all zeros and so is actual).
double RelativeError(const Exact& expected, const double* actual);

} // namespace oracle
