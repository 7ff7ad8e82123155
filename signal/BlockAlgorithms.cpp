// The Block members that take more than one elementwise pass: gap filling,
// histogram, convolution and the operations on a split complex spectrum.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/Assert.h"
#include "platform/RunControl.h"
#include "platform/ThreadPool.h"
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

// How many samples a long loop handles between two polls
// of its run control: a few milliseconds of work.
constexpr std::int64_t kPollSamples = std::int64_t{1} << 20;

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

namespace {

// Samples per piece of the histogram's loop, and per batch whose bins are
// computed (vectorised) before they are counted.
constexpr std::int64_t kHistogramPiece = std::int64_t{1} << 18;
constexpr int kBinBatch = 1024;
// Bytes of integer counts all threads together may use.
constexpr std::size_t kCountBytes = std::size_t{64} << 20;

// The bin of every sample of x[0 .. n): below the first bin (and NaN) in
// the first, beyond the last in the last.
inline __attribute__((always_inline)) void BinsLoop(const double* x, int n, double start,
                                                    double width, int bins, int* out) {
    const double last = bins - 1;
    for (int j = 0; j < n; ++j) {
        const double c = (x[j] - start) / width;
        out[j] = !(c >= 0) ? 0 : c > last ? bins - 1 : static_cast<int>(c);
    }
}

// The same loop built for the widest vectors of the processor, chosen as
// for the transform's kernels; each lane does the scalar operations, so
// every build gives the same bins.
using BinsFunction = void (*)(const double*, int, double, double, int, int*);

void BinsPlain(const double* x, int n, double start, double width, int bins, int* out) {
    BinsLoop(x, n, start, width, bins, out);
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) void BinsAvx2(const double* x, int n, double start, double width,
                                              int bins, int* out) {
    BinsLoop(x, n, start, width, bins, out);
}

__attribute__((target("avx512f,avx512vl,avx512dq"))) void
BinsAvx512(const double* x, int n, double start, double width, int bins, int* out) {
    BinsLoop(x, n, start, width, bins, out);
}
#endif

BinsFunction BestBins() {
#if defined(__x86_64__)
    static const BinsFunction best = fftkernels::BuildCount() == 3   ? BinsAvx512
                                     : fftkernels::BuildCount() == 2 ? BinsAvx2
                                                                     : BinsPlain;
    return best;
#else
    return BinsPlain;
#endif
}

// Adds the samples x[0 .. n) to `sets` (1 or 4) sets of counts of `bins`
// bins each, sample j to set j mod sets.
void CountBins(const double* x, std::int64_t n, double start, double width, int bins, int sets,
               std::uint32_t* counts) {
    const BinsFunction computeBins = BestBins();
    int batch[kBinBatch];
    for (std::int64_t b = 0; b < n; b += kBinBatch) {
        const int m = static_cast<int>(std::min<std::int64_t>(kBinBatch, n - b));
        computeBins(x + b, m, start, width, bins, batch);
        int j = 0;
        if (sets == 4) {
            std::uint32_t* c1 = counts + bins;
            std::uint32_t* c2 = c1 + bins;
            std::uint32_t* c3 = c2 + bins;
            for (; j + 4 <= m; j += 4) {
                ++counts[batch[j]];
                ++c1[batch[j + 1]];
                ++c2[batch[j + 2]];
                ++c3[batch[j + 3]];
            }
        }
        for (; j < m; ++j)
            ++counts[batch[j]];
    }
}

} // namespace

void Block::Histogram(Block& target, int iKd, int iKf, TRunControl* control) const {
    NormalizeRange(iKd, iKf);
    const int bins = target.GetSize();
    TONDRA_ASSERT(bins > 0);
    const double start = target.Start();
    const double width = target.Interval();
    // Counted in integers, per thread and, for few bins, in four
    // interleaved sets so that equal bins in a row do not wait for each
    // other's stores; then summed exactly and added. A count is added at
    // once only where that gives the same double as adding 1.0 count times.
    // The counts are samples too, within the memory budget. The target is
    // only written once every sample is counted, so a stop leaves it as it
    // was.
    const std::int64_t count = static_cast<std::int64_t>(iKf) - iKd + 1;
    const int sets = bins <= 4096 ? 4 : 1;
    const std::size_t perSlot = static_cast<std::size_t>(sets) * static_cast<std::size_t>(bins);
    const int slots = static_cast<int>(std::clamp<std::int64_t>(
        std::min<std::int64_t>(ThreadCount(), (count + kHistogramPiece - 1) / kHistogramPiece), 1,
        static_cast<std::int64_t>(std::max<std::size_t>(1, kCountBytes / 4 / perSlot))));
    Block counting(static_cast<int>((perSlot * static_cast<std::size_t>(slots) + 1) / 2));
    // The block's zeroed storage holds 32-bit counts: no total exceeds 2^31.
    auto* counts = reinterpret_cast<std::uint32_t*>(counting.Data());
    const double* x = m_pData + iKd;
    ParallelForSlots(count, kHistogramPiece, slots, control,
                     [&](std::int64_t begin, std::int64_t end, int slot) {
                         CountBins(x + begin, end - begin, start, width, bins, sets,
                                   counts + perSlot * static_cast<std::size_t>(slot));
                     });
    double* t = target.Data();
    for (int b = 0; b < bins; ++b) {
        std::int64_t total = 0;
        for (std::size_t k = 0; k < static_cast<std::size_t>(slots) * sets; ++k)
            total += counts[k * static_cast<std::size_t>(bins) + static_cast<std::size_t>(b)];
        if (total == 0)
            continue;
        const double v = t[b];
        if (v == std::floor(v) && std::fabs(v) + static_cast<double>(total) <= 0x1p53) {
            t[b] = v + static_cast<double>(total);
        } else {
            for (std::int64_t k = 0; k < total; ++k)
                t[b] += 1;
        }
    }
}

// Output i of a convolution is the ascending sum over j = -h .. h of
// w[j + h] x[i + j], from +0.0, where w is the kernel reversed and the terms
// with i + j outside the input are left out. That sum is never -0 (only
// -0 + -0 gives -0, and it starts from +0), so adding a term +-0 leaves it
// unchanged bit for bit: with a finite kernel, every term outside the input
// may be computed as w times a zero of padding instead, and every output
// goes through the vector kernel. A kernel holding an infinity or NaN would
// make those terms NaN: its outputs near the ends sum their own tap range.
namespace {

// Outputs per piece of the pool's loop, and taps per call of the vector
// kernel: x and w of one call stay in the level-1 cache while the piece's
// outputs go by.
constexpr int kPieceOutputs = 1024;
constexpr int kTileTaps = 1024;

void CheckStop(const TRunControl* control) {
    if (control != nullptr)
        control->CheckStop();
}

// Outputs [begin, end) over the padded input xp (h zeros, the n samples, h
// zeros), using only the taps that reach a sample of the input.
void ConvolvePadded(const double* xp, int n, const double* w, int h, double* y, int begin, int end,
                    const TRunControl* control) {
    const int first = std::max(0, h - (end - 1));
    const int last = std::min(2 * h, h + n - 1 - begin);
    if (first > last) {
        std::fill(y + begin, y + end, 0.0);
        return;
    }
    const fftkernels::Kernels& kernels = fftkernels::Best();
    for (int t = first; t <= last; t += kTileTaps) {
        CheckStop(control);
        kernels.convolve(xp + begin + t, w + t, std::min(kTileTaps, last + 1 - t), y + begin,
                         end - begin, t != first);
    }
}

// Outputs [begin, end) over the input itself: those whose taps all reach the
// input through the vector kernel, the others over their own tap range.
void ConvolveEdges(const double* x, int n, const double* w, int h, double* y, int begin, int end,
                   const TRunControl* control) {
    const int innerBegin = std::clamp(h, begin, end);
    const int innerEnd = std::clamp(n - h, innerBegin, end);
    auto edge = [&](int i) {
        if ((i - begin) % 64 == 0)
            CheckStop(control);
        const int lo = std::max(-h, -i), hi = std::min(h, n - 1 - i);
        double s = 0.0;
        for (int j = lo; j <= hi; ++j)
            s += w[j + h] * x[i + j];
        y[i] = s;
    };
    for (int i = begin; i < innerBegin; ++i)
        edge(i);
    const fftkernels::Kernels& kernels = fftkernels::Best();
    for (int t = 0; innerBegin < innerEnd && t <= 2 * h; t += kTileTaps) {
        CheckStop(control);
        kernels.convolve(x + innerBegin - h + t, w + t, std::min(kTileTaps, 2 * h + 1 - t),
                         y + innerBegin, innerEnd - innerBegin, t != 0);
    }
    for (int i = innerEnd; i < end; ++i)
        edge(i);
}

} // namespace

Block& Block::Convolve(const Block& kernel, TRunControl* control) {
    const int n = m_iSize;
    const int taps = kernel.GetSize();
    const int h = taps / 2;
    // Kernel samples beyond its end read as 0 (index taps, for an even
    // kernel); the kernel may be this block, so it is read first.
    Block reversed(2 * h + 1);
    double* w = reversed.Data();
    const double* k = kernel.Data();
    for (int t = 0; t <= 2 * h; ++t)
        w[t] = 2 * h - t < taps ? k[2 * h - t] : 0.0;
    const bool finite = std::all_of(w, w + 2 * h + 1, [](double v) { return std::isfinite(v); });
    // The input is read from a copy (padded for a finite kernel), which a stop
    // puts back.
    const int pad = finite ? h : 0;
    Block copy(n + 2 * pad);
    double* x = copy.Data() + pad;
    if (n > 0)
        std::memcpy(x, m_pData, sizeof(double) * static_cast<std::size_t>(n));
    kernel.m_bDoCheckRange = false;
    double* y = m_pData;
    try {
        ParallelFor(n, kPieceOutputs, control, [&](std::int64_t begin, std::int64_t end) {
            if (finite)
                ConvolvePadded(copy.Data(), n, w, h, y, static_cast<int>(begin),
                               static_cast<int>(end), control);
            else
                ConvolveEdges(x, n, w, h, y, static_cast<int>(begin), static_cast<int>(end),
                              control);
        });
    } catch (const RunStopped&) {
        if (n > 0)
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
