/*
 * Computes windowed power spectra of frames cut from a real signal. A window function supplies the
 * weights, TFramePower transforms one frame at a time in a work block it reuses, and
 * SegmentPowerDensity spreads evenly stepped frames over the thread pool and scales their bins to
 * a density.
 */
#include "signal/ShortTimeSpectrum.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "platform/Assert.h"
#include "platform/ThreadPool.h"
#include "signal/Block.h"

// Dividing by n rather than n - 1 makes the window periodic: n = 4 gives 0, 0.5, 1, 0.5, and the
// next 0 would open the following period.
std::vector<double> HannWindow(int n) {
    std::vector<double> w(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k)
        w[static_cast<std::size_t>(k)] = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * k / n);
    return w;
}

std::vector<double> TukeyWindow(int n, double alpha) {
    if (alpha >= 1.0)
        return HannWindow(n);
    std::vector<double> w(static_cast<std::size_t>(n), 1.0);
    if (alpha <= 0.0 || n < 2)
        return w;
    // The symmetric window of n + 1 values without its last one, as scipy
    // makes the periodic form, with scipy's order of operations.
    const int m = n + 1;
    // Last index of the rising cosine. For n = 8 and alpha = 0.5, m is 9 and width 2: the values
    // are 0, 0.5, 1, then 1 up to index 6, and 0.5 at index 7.
    const auto width = static_cast<int>(std::floor(alpha * (m - 1) / 2.0));
    const double pi = std::numbers::pi;
    for (int i = 0; i < n; ++i) {
        double& v = w[static_cast<std::size_t>(i)];
        if (i <= width)
            v = 0.5 * (1 + std::cos(pi * (-1 + 2.0 * i / alpha / (m - 1))));
        else if (i >= m - width - 1)
            v = 0.5 * (1 + std::cos(pi * (-2.0 / alpha + 1 + 2.0 * i / alpha / (m - 1))));
    }
    return w;
}

// Keeps pointers to the samples and the window, not copies, so both must outlive this object.
TFramePower::TFramePower(const double* samples, std::int64_t count,
                         const std::vector<double>& window)
    : m_pSamples(samples), m_lCount(count), m_pWindow(&window),
      m_iSize(static_cast<int>(window.size())) {
    TONDRA_ASSERT(m_iSize >= kMinFrame && m_iSize <= kMaxFrame && (m_iSize & (m_iSize - 1)) == 0);
    m_pWork = new Block(m_iSize);
}

TFramePower::~TFramePower() {
    delete m_pWork;
}

void TFramePower::Power(std::int64_t first, bool removeMean, double* power) {
    const int N = m_iSize;
    double* d = m_pWork->Data();
    const double* w = m_pWindow->data();
    // The part of the frame inside the signal; the rest reads 0.
    const std::int64_t from = std::clamp<std::int64_t>(-first, 0, N);
    // With first = -3, N = 8 and a long signal, from is 3 and to is 8. A frame wholly outside the
    // signal gets to == from and reads as zeros.
    const std::int64_t to = std::clamp<std::int64_t>(m_lCount - first, from, N);
    double mean = 0.0;
    if (removeMean) {
        for (std::int64_t i = from; i < to; ++i)
            mean += m_pSamples[first + i];
        // Divides by N, not by to - from: the zeros outside the signal count towards the mean, and
        // it is subtracted from them too.
        mean /= N;
    }
    for (std::int64_t i = 0; i < N; ++i) {
        const double x = (i >= from && i < to) ? m_pSamples[first + i] : 0.0;
        d[i] = (x - mean) * w[i];
    }
    m_pWork->Interval() = 1.0;
    m_pWork->FFT();
    // The block holds 2 / sqrt(N) X_k in the split layout.
    const double scale = N / 4.0;
    const int H = N / 2;
    // Squaring 2 / sqrt(N) gives 4 / N, which scale cancels. Bins 0 and H of a real signal have no
    // imaginary part, so d[H] is free to hold bin H.
    power[0] = d[0] * d[0] * scale;
    for (int k = 1; k < H; ++k)
        power[k] = (d[k] * d[k] + d[H + k] * d[H + k]) * scale;
    power[H] = d[H] * d[H] * scale;
}

// For count = 1000, N = 256 and step = 128, usable is 872 and 6 segments fit: the last ends at
// 896, a seventh would need 1024. usable < step is the same as count < N.
std::int64_t SegmentCount(std::int64_t count, int N, std::int64_t step) {
    const std::int64_t usable = count - (N - step);
    return usable < step ? 0 : usable / step;
}

void SegmentPowerDensity(const double* samples, std::int64_t count,
                         const std::vector<double>& window, std::int64_t step, double rate,
                         double* power, TRunControl* control) {
    const int N = static_cast<int>(window.size());
    const int H = N / 2;
    const std::int64_t segments = SegmentCount(count, N, step);
    double energy = 0.0;
    for (const double v : window)
        energy += v * v;
    const double scale = 1.0 / (rate * energy);
    const int slots = std::max(1, ThreadCount());
    std::vector<std::unique_ptr<TFramePower>> frames(static_cast<std::size_t>(slots));
    // Pieces of about 2^16 transformed samples.
    const std::int64_t grain = std::max(1, (1 << 16) / N);
    // Each slot builds its frame on its first piece and keeps it for later ones, so work blocks
    // are not shared between slots.
    ParallelForSlots(segments, grain, slots, control,
                     [&](std::int64_t begin, std::int64_t end, int slot) {
                         auto& frame = frames[static_cast<std::size_t>(slot)];
                         if (!frame)
                             frame = std::make_unique<TFramePower>(samples, count, window);
                         std::vector<double> bins(static_cast<std::size_t>(H + 1));
                         for (std::int64_t s = begin; s < end; ++s) {
                             frame->Power(s * step, true, bins.data());
                             for (int k = 0; k <= H; ++k) {
                                 double p = bins[static_cast<std::size_t>(k)] * scale;
                                 // The inner bins also stand for their mirror images at negative
                                 // frequencies; bins 0 and H have none.
                                 if (k > 0 && k < H)
                                     p *= 2;
                                 // Rows are bins and columns are segments, so pieces write to
                                 // separate elements and need no lock.
                                 power[k * segments + s] = p;
                             }
                         }
                     });
}
