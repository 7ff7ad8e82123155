/*
 * Estimates a one-sided power spectral density by averaging the spectra of half-overlapping
 * segments, each freed of its mean and Hann-windowed. Segments are summed in fixed groups, each
 * group into its own slice of one array, so pieces on different threads share no output. The
 * slices are then added in group order, which keeps the rounding independent of the thread count.
 */
#include "signal/Welch.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/Assert.h"
#include "platform/MemoryBudget.h"
#include "platform/ThreadPool.h"
#include "signal/Block.h"

namespace {

// Segments summed by one piece of work, whatever the thread count.
constexpr std::int64_t kGroup = 32;

// scipy's periodic Hann window: 0.5 + 0.5 cos of numpy.linspace(-pi, pi,
// N + 1), the last point left out.
BudgetVector<double> HannWindow(int n) {
    BudgetVector<double> w(static_cast<std::size_t>(n));
    const double step = 2 * std::numbers::pi / n;
    for (int i = 0; i < n; ++i)
        w[static_cast<std::size_t>(i)] = 0.5 + 0.5 * std::cos(i * step + -std::numbers::pi);
    return w;
}

// numpy's pairwise sum (what numpy.mean adds up), so that the segments'
// means round as scipy's do.
double PairwiseSum(const double* a, int n) {
    if (n < 8) {
        double sum = 0.0;
        for (int i = 0; i < n; ++i)
            sum += a[i];
        return sum;
    }
    if (n <= 128) {
        double r[8];
        std::copy(a, a + 8, r);
        int i = 8;
        for (; i < n - n % 8; i += 8)
            for (int j = 0; j < 8; ++j)
                r[j] += a[i + j];
        double sum = ((r[0] + r[1]) + (r[2] + r[3])) + ((r[4] + r[5]) + (r[6] + r[7]));
        for (; i < n; ++i)
            sum += a[i];
        return sum;
    }
    // The split falls on a multiple of 8: 200 values divide into 96 and 104. Moving it would
    // change the order of additions and so the last bits.
    int half = n / 2;
    half -= half % 8;
    return PairwiseSum(a, half) + PairwiseSum(a + half, n - half);
}

// The squared magnitudes of the bins 0 .. N/2 of a spectrum in the split
// layout, added to `sum`.
void AddPower(const double* spectrum, int n, double* sum) {
    // Real parts lie at 0 .. h and the imaginary part of bin k at h + k: for n = 8, bin 1 uses
    // entries 1 and 5. Bins 0 and h are purely real.
    const int h = n / 2;
    sum[0] += spectrum[0] * spectrum[0];
    for (int k = 1; k < h; ++k)
        sum[k] += spectrum[k] * spectrum[k] + spectrum[h + k] * spectrum[h + k];
    sum[h] += spectrum[h] * spectrum[h];
}

} // namespace

void WelchDensity(const double* x, std::int64_t n, int segment, double fs, double* psd,
                  TRunControl* control) {
    TONDRA_ASSERT(segment >= 2 && (segment & (segment - 1)) == 0 && n >= segment);
    const int overlap = segment / 2;
    const int step = segment - overlap;
    // Only whole segments count: 4100 samples with segment 1024 give 7, and the last 4 samples go
    // unused.
    const std::int64_t segments = (n - overlap) / step;
    const auto bins = static_cast<std::size_t>(segment / 2 + 1);
    const BudgetVector<double> window = HannWindow(segment);
    double windowPower = 0.0;
    for (const double w : window)
        windowPower += w * w;

    const std::int64_t groups = (segments + kGroup - 1) / kGroup;
    BudgetVector<double> sums(static_cast<std::size_t>(groups) * bins, 0.0);
    ParallelFor(groups, 1, control, [&](std::int64_t begin, std::int64_t end) {
        Block work(segment);
        for (std::int64_t g = begin; g < end; ++g) {
            double* sum = sums.data() + static_cast<std::size_t>(g) * bins;
            for (std::int64_t s = g * kGroup; s < std::min(segments, (g + 1) * kGroup); ++s) {
                const double* from = x + s * step;
                const double mean = PairwiseSum(from, segment) / segment;
                double* to = work.Data();
                for (int i = 0; i < segment; ++i)
                    to[i] = (from[i] - mean) * window[static_cast<std::size_t>(i)];
                // The block is reused, so it is marked as holding time samples again before each
                // transform.
                work.Domain() = dmTime;
                work.FFT();
                AddPower(work.Data(), segment, sum);
            }
        }
    });
    // The library's transform is 2 / sqrt(N) times numpy's.
    const double scale = segment / 4.0 / (fs * windowPower) / static_cast<double>(segments);
    // The scale takes N / 4 because powers carry the square of the transform's factor, 4 / N. It
    // also divides by the segment count, turning the sums into a mean.
    for (std::size_t k = 0; k < bins; ++k) {
        double total = 0.0;
        for (std::int64_t g = 0; g < groups; ++g)
            total += sums[static_cast<std::size_t>(g) * bins + k];
        // Inner bins are doubled to include their negative-frequency twins; bins 0 and N/2 have
        // none.
        psd[k] = total * scale * (k == 0 || k + 1 == bins ? 1.0 : 2.0);
    }
}
