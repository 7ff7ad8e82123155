/*
 * Forward and Inverse convert between the split layout and FFTW's array of H + 1 complex bins,
 * each running its own plan on buffers it allocates and frees. RelativeError reduces the gap
 * between such a result and a double transform to one number.
 */
#include "tests/support/FftOracle.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>

namespace oracle {

Exact Forward(const std::vector<double>& x) {
    const int H = static_cast<int>(x.size() / 2);
    const int N = 2 * H;
    long double* in = fftwl_alloc_real(static_cast<std::size_t>(N));
    fftwl_complex* out = fftwl_alloc_complex(static_cast<std::size_t>(H) + 1);
    const fftwl_plan plan = fftwl_plan_dft_r2c_1d(N, in, out, FFTW_ESTIMATE);
    for (int i = 0; i < N; ++i)
        in[i] = x[static_cast<std::size_t>(i)];
    fftwl_execute(plan);
    const long double scale = 2 / std::sqrt(static_cast<long double>(N));
    // Starting from a copy of x keeps an odd last sample: with 5 samples H = 2 and N = 4, so y[4]
    // is not overwritten below.
    Exact y(x.begin(), x.end());
    for (int k = 0; k < H; ++k)
        y[static_cast<std::size_t>(k)] = out[k][0] * scale;
    y[static_cast<std::size_t>(H)] = out[H][0] * scale;
    for (int k = 1; k < H; ++k)
        y[static_cast<std::size_t>(H + k)] = out[k][1] * scale;
    fftwl_destroy_plan(plan);
    fftwl_free(in);
    fftwl_free(out);
    return y;
}

Exact Inverse(const std::vector<double>& y) {
    const int N = static_cast<int>(y.size());
    if (N == 0)
        return {};
    // The general scale at N = 1: sqrt(1) / 2 / 1 = 0.5.
    if (N == 1)
        return {y[0] / 2.0L};
    const int H = N / 2;
    fftwl_complex* in = fftwl_alloc_complex(static_cast<std::size_t>(H) + 1);
    long double* out = fftwl_alloc_real(static_cast<std::size_t>(N));
    const fftwl_plan plan = fftwl_plan_dft_c2r_1d(N, in, out, FFTW_ESTIMATE);
    // The spectrum of x is sqrt(N) / 2 times y; c2r leaves out the 1 / N.
    const long double scale = std::sqrt(static_cast<long double>(N)) / 2 / N;
    for (int k = 0; k <= H; ++k) {
        in[k][0] = y[static_cast<std::size_t>(k)] * scale;
        // Bins 0 and H of a real signal have no imaginary part, and y has no slot for one: y[H +
        // 0] is the Nyquist bin and y[H + H] lies past the end.
        in[k][1] = k == 0 || k == H ? 0 : y[static_cast<std::size_t>(H + k)] * scale;
    }
    fftwl_execute(plan);
    Exact x(out, out + N);
    fftwl_destroy_plan(plan);
    fftwl_free(in);
    fftwl_free(out);
    return x;
}

double RelativeError(const Exact& expected, const double* actual) {
    long double worst = 0, largest = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        worst = std::max(worst, std::fabs(expected[i] - actual[i]));
        largest = std::max(largest, std::fabs(expected[i]));
    }
    return largest > 0 ? static_cast<double>(worst / largest) : static_cast<double>(worst);
}

} // namespace oracle
