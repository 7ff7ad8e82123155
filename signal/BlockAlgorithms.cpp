// The Block members that take more than one elementwise pass: gap filling,
// histogram, convolution and the operations on a split complex spectrum.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/Assert.h"
#include "platform/RunControl.h"
#include "signal/Block.h"
#include "signal/FftKernels.h"

namespace {

// The cubic with flat ends from ya (position 0) to yb (position n), at k.
double HermiteValue(double ya, double yb, double k, double n) {
    return ya + (yb - ya) * (k * k) * (3 * n - 2 * k) / (n * n * n);
}

// Index of the first non-zero sample at or after `from`, or -1.
int NextNonZero(const double* x, int n, int from) {
    for (int i = from; i < n; ++i)
        if (x[i] != 0)
            return i;
    return -1;
}

// How many samples (or multiply-adds) a long loop handles between two polls
// of its run control: a few milliseconds of work.
constexpr std::int64_t kPollSamples = std::int64_t{1} << 20;
constexpr std::int64_t kPollTerms = std::int64_t{1} << 24;

// Runs `fill`, which changes only the samples of `block`. Under a run
// control it works on the block with a copy aside, which a stop puts back.
template <class Fill> void RestoredOnStop(Block& block, TRunControl* control, Fill fill) {
    if (control == nullptr) {
        fill();
        return;
    }
    const Block backup(block);
    try {
        fill();
    } catch (const RunStopped&) {
        if (block.GetSize() > 0)
            std::memcpy(block.Data(), backup.Data(),
                        sizeof(double) * static_cast<std::size_t>(block.GetSize()));
        throw;
    }
}

} // namespace

Block& Block::LinkZeros(TRunControl* control) {
    RestoredOnStop(*this, control, [&] { LinkZerosInPlace(control); });
    return *this;
}

void Block::LinkZerosInPlace(TRunControl* control) {
    double* x = m_pData;
    const int n = m_iSize;
    bool remembered = false;
    int a = 0;
    double v = 0;
    int i = 0;
    std::int64_t nextPoll = kPollSamples;
    while (i < n - 1) {
        if (i >= nextPoll) {
            PollRun(control, i, n);
            nextPoll = i + kPollSamples;
        }
        if (x[i] != 0) {
            remembered = true;
            a = i;
            v = x[i];
            ++i;
            continue;
        }
        if (!remembered) {
            ++i;
            continue;
        }
        const int b = NextNonZero(x, n, i + 1);
        if (b < 0)
            break;
        const double step = (x[b] - v) / (b - a);
        double run = v;
        for (int k = i; k < b; ++k) {
            run += step;
            x[k] = run;
        }
        i = b;
    }
}

Block& Block::HermiteZeros(bool closed, TRunControl* control) {
    RestoredOnStop(*this, control, [&] { HermiteZerosInPlace(closed, control); });
    return *this;
}

void Block::HermiteZerosInPlace(bool closed, TRunControl* control) {
    double* x = m_pData;
    const int n = m_iSize;
    const int first = NextNonZero(x, n, 0);
    if (first < 0)
        return;
    int a = first;
    std::int64_t nextPoll = kPollSamples;
    for (int b = NextNonZero(x, n, a + 1); b >= 0; b = NextNonZero(x, n, a + 1)) {
        if (b >= nextPoll) {
            PollRun(control, b, n);
            nextPoll = b + kPollSamples;
        }
        for (int k = 1; k < b - a; ++k)
            x[a + k] = HermiteValue(x[a], x[b], k, b - a);
        a = b;
    }
    if (closed) {
        // One run across the end, from the last non-zero sample `a` to the
        // first one taken a period later.
        const double ya = x[a], yb = x[first];
        const double span = static_cast<double>(first) + n - a;
        for (int k = a + 1; k < n; ++k)
            x[k] = HermiteValue(ya, yb, k - a, span);
        for (int k = 0; k < first; ++k)
            x[k] = HermiteValue(ya, yb, static_cast<double>(k) + n - a, span);
    }
}

void Block::Histogram(Block& target, int iKd, int iKf, TRunControl* control) const {
    NormalizeRange(iKd, iKf);
    const int bins = target.GetSize();
    TONDRA_ASSERT(bins > 0);
    const double start = target.Start();
    const double width = target.Interval();
    const double last = bins - 1;
    // Counted per bin (exact: a count never exceeds 2^31), then added; a
    // count is added at once only where that gives the same double as adding
    // 1.0 count times. The counts are samples too, within the memory budget.
    // The target is only written once every sample is counted, so a stop
    // leaves it as it was.
    Block counting(bins);
    double* counts = counting.Data();
    for (int i = iKd; i <= iKf; ++i) {
        if ((i - iKd) % kPollSamples == kPollSamples - 1)
            PollRun(control, i - iKd, static_cast<std::int64_t>(iKf) - iKd + 1);
        const double c = (m_pData[i] - start) / width;
        int bin;
        if (std::isnan(c) || c < 0)
            bin = 0;
        else if (c > last)
            bin = bins - 1;
        else
            bin = static_cast<int>(c);
        ++counts[bin];
    }
    double* t = target.Data();
    for (int b = 0; b < bins; ++b) {
        const std::int64_t count = static_cast<std::int64_t>(counts[b]);
        if (count == 0)
            continue;
        const double v = t[b];
        if (v == std::floor(v) && std::fabs(v) + static_cast<double>(count) <= 0x1p53) {
            t[b] = v + static_cast<double>(count);
        } else {
            for (std::int64_t k = 0; k < count; ++k)
                t[b] += 1;
        }
    }
}

Block& Block::Convolve(const Block& kernel, TRunControl* control) {
    const int n = m_iSize;
    const int taps = kernel.GetSize();
    const int h = taps / 2;
    // The input, and the kernel when it is this block, are read from a copy.
    const Block copy(*this);
    const double* x = copy.Data();
    const double* k = &kernel == this ? copy.Data() : kernel.Data();
    // Output i is the ascending sum over j = -h .. h of kernel[h - j] x[i + j];
    // kernel samples beyond its end read as 0 (index taps, for an even kernel).
    Block reversed(2 * h + 1);
    double* w = reversed.Data();
    for (int t = 0; t <= 2 * h; ++t)
        w[t] = 2 * h - t < taps ? k[2 * h - t] : 0.0;
    kernel.m_bDoCheckRange = false;
    double* y = m_pData;
    const int innerBegin = std::min(h, n);
    const int innerEnd = std::max(innerBegin, n - h);
    auto edge = [&](int i) {
        double s = 0.0;
        for (int j = -h; j <= h; ++j)
            if (i + j >= 0 && i + j < n)
                s += w[j + h] * x[i + j];
        y[i] = s;
    };
    // Outputs are independent, so they are computed in pieces with a poll
    // between two; a stop puts the input back from the copy.
    const int taps2 = 2 * h + 1;
    const int piece = static_cast<int>(std::max<std::int64_t>(1, kPollTerms / taps2));
    try {
        for (int i = 0; i < innerBegin; ++i) {
            if (i % piece == piece - 1)
                PollRun(control, i, n);
            edge(i);
        }
        for (int i = innerBegin; i < innerEnd; i += piece) {
            PollRun(control, i, n);
            fftkernels::Best().convolve(x + i - h, w, taps2, y + i, std::min(piece, innerEnd - i));
        }
        for (int i = innerEnd; i < n; ++i) {
            if ((i - innerEnd) % piece == piece - 1)
                PollRun(control, i, n);
            edge(i);
        }
    } catch (const RunStopped&) {
        std::memcpy(y, x, sizeof(double) * static_cast<std::size_t>(n));
        kernel.m_bDoCheckRange = true;
        throw;
    }
    kernel.m_bDoCheckRange = true;
    return *this;
}

void Block::ModPhase(Block& module, Block& phase) const {
    const int h = m_iSize / 2;
    TONDRA_ASSERT(module.GetSize() >= h && phase.GetSize() >= h);
    const double* re = m_pData;
    const double* im = m_pData + h;
    for (int k = 0; k < h; ++k) {
        module.Data()[k] = std::sqrt(re[k] * re[k] + im[k] * im[k]);
        phase.Data()[k] =
            re[k] == 0 && im[k] == 0 ? 0.0 : std::atan2(-im[k], re[k]) * 57.29577951308232;
    }
    module.Start() = phase.Start() = m_dStart;
    module.Interval() = phase.Interval() = m_dInterval;
}

Block& Block::HammingWindow() {
    // Unspaced: the condition as written is the failed check's message.
    // clang-format off
    TONDRA_ASSERT(m_eDomain==dmComp);
    // clang-format on
    const int h = m_iSize / 2;
    for (double* half : {m_pData, m_pData + h}) {
        double previous = 0.0;
        for (int k = 0; k < h; ++k) {
            const double current = half[k];
            const double next = k + 1 < h ? half[k + 1] : 0.0;
            half[k] = 0.5 * current - 0.25 * (previous + next);
            previous = current;
        }
    }
    return *this;
}

Block& Block::PowerSpectrum() {
    const int h = m_iSize / 2;
    for (int k = 0; k < h; ++k)
        m_pData[k] = m_pData[k] * m_pData[k] + m_pData[h + k] * m_pData[h + k];
    Fill(0, h, -1);
    m_eDomain = dmPower;
    return *this;
}

Block& Block::SpectralDensity(bool hamming, bool decibel, TRunControl* control) {
    FFT(control);
    if (hamming)
        HammingWindow();
    PowerSpectrum();
    if (decibel)
        ToDecibel();
    return *this;
}
