// The forward and inverse transforms of Block and their table cache.
//
// The results are those of the textbook procedure: recurrence tables,
// bit reversal, radix-2 decimation in time with special twiddles at 0, pi/4,
// pi/2 and 3 pi/4, scaling by 1/sqrt(n), and (forward) the real
// post-processing. The fast parts keep every operation on every value and
// only reorder independent work: the bit reversal is fused with the loading
// of the work arrays (and, inverse, with the conjugation), the scaling is applied where the scaled
// values are first read, and the post-processing writes straight into the block.
#include "signal/Fft.h"

#include <sys/mman.h>

#include <cmath>
#include <cstdint>

#include "platform/Assert.h"
#include "platform/Text.h"
#include "signal/Block.h"
#include "signal/FftKernels.h"
#include "signal/Samples.h"

namespace {

int s_iTableSize = 0;
int s_iTableDirection = -1;
// Per-stage twiddles: the stage with half-span b reads index b + j. The
// upper half (from n / 2) is the recurrence table itself.
double* StageCos = nullptr;
double* StageSin = nullptr;
// Forward only: cos and -sin of pi k / H for odd k, at (k - 1) / 2; the
// post-processing computes these directly, so they are computed once here.
double* PostCos = nullptr;
double* PostSin = nullptr;
long s_lBuilds = 0;

CTablesKiller s_TablesKiller;

// Large work arrays are read and written all over at once (bit reversal,
// the last stages); asking for huge pages saves most of the address
// translation misses. Only a hint: nothing depends on it being followed.
void PreferHugePages(double* p, std::size_t count) {
    constexpr std::uintptr_t kPage = 4096;
    const std::size_t bytes = count * sizeof(double);
    if (bytes < (std::size_t{4} << 20))
        return;
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(p) + kPage - 1) & ~(kPage - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(p) + bytes) & ~(kPage - 1);
    madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

// Builds the tables for a transform of N points in `direction` (0 forward,
// 1 inverse) unless they are already there.
void UseTables(int N, int direction) {
    if (s_iTableSize == N && s_iTableDirection == direction)
        return;
    ReleaseTables();
    const int n = direction == 0 ? N / 2 : N;
    const int half = n / 2;
    StageCos = AllocateUninitialized(static_cast<std::size_t>(n) + 1);
    StageSin = AllocateUninitialized(static_cast<std::size_t>(n) + 1);
    if (half > 0)
        ComputeTwiddles(n, half, StageSin + half, StageCos + half);
    for (int b = half / 2; b >= 1; b /= 2) {
        const int t = n / (2 * b);
        for (int j = 0; j < b; ++j) {
            StageCos[b + j] = StageCos[half + t * j];
            StageSin[b + j] = StageSin[half + t * j];
        }
    }
    if (direction == 0) {
        const int H = n;
        PostCos = AllocateUninitialized(static_cast<std::size_t>(H / 2) + 1);
        PostSin = AllocateUninitialized(static_cast<std::size_t>(H / 2) + 1);
        for (int k = 1; k < H; k += 2) {
            const double theta = (M_PI / H) * k;
            PostCos[k / 2] = std::cos(theta);
            PostSin[k / 2] = -std::sin(theta);
        }
    }
    s_iTableSize = N;
    s_iTableDirection = direction;
    ++s_lBuilds;
}

} // namespace

int PowerOfTwoExponent(int N) {
    int M = 0;
    while (M < 30 && (1 << M) < N)
        ++M;
    TONDRA_ASSERT((1 << M) == N);
    return M;
}

void ComputeTwiddles(int n, int count, double* sinTable, double* cosTable) {
    const double alpha = 2 * M_PI / n;
    const double c1 = std::cos(alpha);
    const double s1 = -std::sqrt(1 - c1 * c1);
    double c = 1, s = 0;
    for (int k = 0; k < count; ++k) {
        cosTable[k] = c;
        sinTable[k] = s;
        const double nc = c * c1 - s * s1;
        s = c * s1 + s * c1;
        c = nc;
    }
}

void ReleaseTables() {
    // Also frees what a build that ran out of memory had allocated.
    FreeSamples(StageCos);
    FreeSamples(StageSin);
    FreeSamples(PostCos);
    FreeSamples(PostSin);
    StageCos = StageSin = PostCos = PostSin = nullptr;
    s_iTableSize = 0;
}

long FftTableBuilds() {
    return s_lBuilds;
}

Block& Block::FFT() {
    const int N = m_iSize;
    const int H = N / 2;
    const int M = PowerOfTwoExponent(H);
    UseTables(N, 0);

    double* x = m_pData;
    double* work = AllocateUninitialized(2 * static_cast<std::size_t>(H));
    PreferHugePages(work, 2 * static_cast<std::size_t>(H));
    double* dr = work;
    double* di = work + H;
    fftkernels::Best().loadForward(M, x, dr, di);
    // The stage loops carry the alternating sum; what is left is added here.
    fftkernels::SumChain chain;
    chain.x = x;
    chain.end = H;
    fftkernels::Best().runStages(M, dr, di, StageCos, StageSin, chain);
    double S = chain.S;
    for (int i = chain.next; i < H; ++i)
        S += x[2 * i] - x[2 * i + 1];

    // Post-processing, reading the transform scaled by c = 1/sqrt(H).
    const double c = 1.0 / std::sqrt(static_cast<double>(H));
    const double h = 1 / std::sqrt(2.0);
    x[0] = ((dr[0] * c + di[0] * c) * h) * 2;
    if (H >= 2)
        fftkernels::Best().postProcess(H, dr, di, c, h, StageCos + H / 2, StageSin + H / 2, PostCos,
                                       PostSin, x);
    x[H] = S / std::sqrt(static_cast<double>(2 * H)) * 2;
    FreeSamples(work);

    m_dInterval = 1 / (N * m_dInterval);
    m_eDomain = dmComp;
    if (SameText(Unit(), "sec") || SameText(Unit(), "s"))
        SetUnit("Hz");
    return *this;
}

Block& Block::InverseFFT() {
    const int N = m_iSize;
    const int H = N / 2;
    const int M = PowerOfTwoExponent(N);
    UseTables(N, 1);

    double* y = m_pData;
    double* work = AllocateUninitialized(2 * static_cast<std::size_t>(N));
    PreferHugePages(work, 2 * static_cast<std::size_t>(N));
    double* dr = work;
    double* di = work + N;
    const double e = y[H] / std::sqrt(static_cast<double>(N)) * 0.5;
    y[0] *= 0.5;
    // Bins H .. N-1 are empty; the imaginary parts enter conjugated.
    fftkernels::Best().loadInverse(M, y, dr, di);
    fftkernels::SumChain none;
    fftkernels::Best().runStages(M, dr, di, StageCos, StageSin, none);
    const double c = std::fabs(-1.0 / std::sqrt(static_cast<double>(N)));
    // Adding -e is subtracting e, to the bit.
    const double plusMinus[2] = {e, -e};
    for (int i = 0; i < N; ++i)
        y[i] = dr[i] * c + plusMinus[i & 1];
    FreeSamples(work);

    m_dInterval = 1 / (N * m_dInterval);
    m_eDomain = dmTime;
    if (SameText(Unit(), "Hz"))
        SetUnit("sec");
    return *this;
}
