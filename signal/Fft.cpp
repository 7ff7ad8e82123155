// The forward and inverse transforms of Block and their table cache.
//
// Both directions run one complex transform of half the length: decimation
// in time, two stages at a time as radix-4 steps while the twiddles come
// from the shared table, radix-2 (with special twiddles at 0, pi/4, pi/2
// and 3 pi/4) for a last odd stage and beyond the table. The
// forward one packs the samples in pairs as complex points and separates
// the bins afterwards (the real post-processing); the inverse one combines
// the bins into the points of that packed form first (the pre-processing,
// then the bit-reversed load: from the block for the sizes within one
// block, in place beyond), so both share one set of tables. Every twiddle is cos and
// sin of its angle rounded once (see ComputeTwiddles), so the error stays near the rounding of the
// butterflies themselves, a few units of 1e-16 times log2 n. The bit
// reversal is fused with the loading of the work arrays (the inverse's
// conjugation with its pre-processing), and so are the first three stages,
// the forward scaling is folded into the post-processing's one factor, and
// the post-processing writes straight into the block. Each value gets
// the same operations whatever the thread count and the kernel build, so the bits are the same
// everywhere.
//
// The inverse of the sizes beyond the caches goes by rows and columns instead (FftFourStep.h):
// two passes over memory, each split over the pool, where the stages over all points and the
// bit-reversed load make about seven.
#include "signal/Fft.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/Assert.h"
#include "platform/ForkLocks.h"
#include "platform/RunControl.h"
#include "platform/Text.h"
#include "platform/ThreadPool.h"
#include "signal/Block.h"
#include "signal/FftFourStep.h"
#include "signal/FftKernels.h"
#include "signal/Samples.h"

namespace {

// cos and -sin of 2 pi k / n, each rounded once to double. Symmetry maps
// every k to an angle of the first octant, 2 pi j / n with 8 j <= n; there
// j = hi L + lo, and the rotation by 2 pi j / n is the product of two from
// short tables (hi L and lo), made in long double: its error, a few units of
// 1e-19, leaves the one rounding to double. Recurrences drift along the
// table; direct cos and sin calls per entry cost several times as much.
class TTwiddles {
public:
    explicit TTwiddles(int n) : m_n(n) {
        const long octant = n / 8;
        while (static_cast<long>(m_L) * m_L <= octant)
            m_L *= 2;
        while ((1 << m_shift) < m_L)
            ++m_shift;
        const long double unit = 2 * kPi / n;
        const auto rotations = [&](int count, long scale, std::vector<long double>& c,
                                   std::vector<long double>& s) {
            c.resize(static_cast<std::size_t>(count));
            s.resize(c.size());
            for (int i = 0; i < count; ++i) {
                const long double a = unit * static_cast<long double>(scale * i);
                c[static_cast<std::size_t>(i)] = std::cos(a);
                s[static_cast<std::size_t>(i)] = std::sin(a);
            }
        };
        rotations(static_cast<int>(octant >> m_shift) + 1, m_L, m_CoarseCos, m_CoarseSin);
        rotations(m_L, 1, m_FineCos, m_FineSin);
    }

    // For 0 <= k < n.
    void At(long k, double& c, double& s) const {
        const long n = m_n;
        // Below the axis the sine changes sign: 2 pi - a.
        const bool below = 2 * k > n;
        if (below)
            k = n - k;
        long double C, S;
        if (8 * k <= n) {
            Octant(k, C, S);
        } else if (4 * k <= n) { // pi/2 - a
            Octant(n / 4 - k, S, C);
        } else if (8 * k <= 3 * n) { // pi/2 + a
            Octant(k - n / 4, S, C);
            C = -C;
        } else { // pi - a
            Octant(n / 2 - k, C, S);
            C = -C;
        }
        c = static_cast<double>(C);
        s = below ? static_cast<double>(S) : 0.0 - static_cast<double>(S);
    }

private:
    static constexpr long double kPi = 3.141592653589793238462643383279502884L;

    void Octant(long j, long double& c, long double& s) const {
        const auto hi = static_cast<std::size_t>(j >> m_shift);
        const auto lo = static_cast<std::size_t>(j & (m_L - 1));
        c = m_CoarseCos[hi] * m_FineCos[lo] - m_CoarseSin[hi] * m_FineSin[lo];
        s = m_CoarseSin[hi] * m_FineCos[lo] + m_CoarseCos[hi] * m_FineSin[lo];
    }

    int m_n;
    int m_L = 1;
    int m_shift = 0;
    std::vector<long double> m_CoarseCos, m_CoarseSin, m_FineCos, m_FineSin;
};

// The butterflies' twiddles up to half-span kTableSpan, the same for every
// size: made once, on first use, and never changed (any thread may read).
struct TInnerTable {
    TInnerTable()
        : cos(2 * static_cast<std::size_t>(fftkernels::kTableSpan)), sin(cos.size()),
          cos3(static_cast<std::size_t>(fftkernels::kTableSpan)), sin3(cos3.size()) {
        // The largest stage's columns j, at angles 2 pi j / (2 kTableSpan);
        // the smaller stages' are every other one of the next larger.
        const int top = fftkernels::kTableSpan;
        ComputeTwiddles(2 * top, 0, 1, top, sin.data() + top, cos.data() + top);
        for (int b = top / 2; b >= 1; b /= 2)
            for (int j = 0; j < b; ++j) {
                cos[static_cast<std::size_t>(b + j)] = cos[static_cast<std::size_t>(2 * b + 2 * j)];
                sin[static_cast<std::size_t>(b + j)] = sin[static_cast<std::size_t>(2 * b + 2 * j)];
            }
        // The radix-4 steps' cubes, at angles 2 pi 3j / 4b.
        for (int b = 1; 2 * b <= top; b *= 2)
            ComputeTwiddles(4 * b, 0, 3, b, sin3.data() + b, cos3.data() + b);
    }

    std::vector<double> cos, sin, cos3, sin3;
};

const TInnerTable& InnerTable() {
    static const TInnerTable table;
    return table;
}

// The set of one size N, for both directions: the coarse and fine
// rotations of the stages beyond kTableSpan and of the post- and
// pre-processing beyond it (a few thousand values even for the largest
// sizes), and
// the work array of the last transform, kept for the next one so that a
// series of transforms does not allocate and fault it in every time. The
// twiddles never change once built.
struct TFftTables {
    TFftTables() = default;
    TFftTables(const TFftTables&) = delete;
    TFftTables& operator=(const TFftTables&) = delete;
    ~TFftTables() { FreeSamples(spareWork.load()); }

    int N = 0;
    std::size_t bytes = 0; // twiddles and work array
    std::size_t workCount = 0;
    fftkernels::StageTwiddles stages;
    fftkernels::PostTwiddles post{};
    // Every rotation of the set, in one piece.
    std::vector<double> rotations;
    // The inverse transform of the sizes beyond the caches goes by the four-step transform (null
    // below them).
    std::unique_ptr<const TFourStepPlan> fourStep;
    // The work array kept for the next transform, or null while one runs.
    mutable std::atomic<double*> spareWork{nullptr};
};

// Room for count cos and count -sin of angles 2 pi (first + step i) / n.
struct TRotations {
    int n, first, step, count;
    const double** cos;
    const double** sin;
};

std::shared_ptr<const TFftTables> BuildTables(int N) {
    auto t = std::make_shared<TFftTables>();
    t->N = N;
    const int H = N / 2;
    t->workCount = 2 * static_cast<std::size_t>(H);
    const TInnerTable& inner = InnerTable();
    t->stages.cos = inner.cos.data();
    t->stages.sin = inner.sin.data();
    t->stages.cos3 = inner.cos3.data();
    t->stages.sin3 = inner.sin3.data();

    // Stage b = 2^e beyond the table: column j = hi 2^kFineShift + lo.
    std::vector<TRotations> parts;
    constexpr int kFine = 1 << fftkernels::kFineShift;
    for (int e = fftkernels::kInnerStages; (1 << e) <= H / 2; ++e) {
        const int b = 1 << e;
        parts.push_back({2 * b, 0, 1, kFine, &t->stages.fineCos[e], &t->stages.fineSin[e]});
        parts.push_back(
            {2 * b, 0, kFine, b / kFine, &t->stages.coarseCos[e], &t->stages.coarseSin[e]});
    }
    // The post- and pre-processing's angles pi k / H for k < H: those of the
    // stage of half-span H while the table has it, else with about as many
    // coarse as fine rotations.
    if (H <= fftkernels::kTableSpan) {
        t->post.cos = inner.cos.data() + H;
        t->post.sin = inner.sin.data() + H;
    } else {
        int shift = 3;
        while ((1 << (2 * shift)) < H)
            ++shift;
        t->post.shift = shift;
        parts.push_back({2 * H, 0, 1, 1 << shift, &t->post.fineCos, &t->post.fineSin});
        parts.push_back(
            {2 * H, 0, 1 << shift, (H >> shift) + 1, &t->post.coarseCos, &t->post.coarseSin});
    }

    std::size_t total = 0;
    for (const TRotations& part : parts)
        total += 2 * static_cast<std::size_t>(part.count);
    t->rotations.resize(total);
    double* next = t->rotations.data();
    for (const TRotations& part : parts) {
        ComputeTwiddles(part.n, part.first, part.step, part.count, next + part.count, next);
        *part.cos = next;
        *part.sin = next + part.count;
        next += 2 * static_cast<std::size_t>(part.count);
    }
    t->fourStep = MakeFourStepPlan(N);
    if (t->fourStep) {
        total += t->fourStep->rotations.size();
        t->workCount = t->fourStep->workCount;
    }
    t->bytes = (t->workCount + total) * sizeof(double);
    return t;
}

class TTableCache {
public:
    // A forked child finds the cache whole.
    TTableCache() { HoldAcrossFork(m_Mutex, 10); }

    // The set for N points, built unless cached. The build
    // runs outside the lock, so transforms of other sizes go on meanwhile;
    // a thread that missed the same size meanwhile and built it first wins,
    // so each size has one set.
    std::shared_ptr<const TFftTables> Get(int N) {
        {
            const std::lock_guard<std::mutex> lock(m_Mutex);
            if (auto cached = Find(N))
                return cached;
        }
        std::shared_ptr<const TFftTables> built = BuildTables(N);
        m_lBuilds.fetch_add(1, std::memory_order_relaxed);
        const std::lock_guard<std::mutex> lock(m_Mutex);
        if (auto cached = Find(N))
            return cached;
        m_Sets.push_front(built);
        Trim();
        return built;
    }

    void Clear() {
        const std::lock_guard<std::mutex> lock(m_Mutex);
        m_Sets.clear();
    }

    long Builds() const { return m_lBuilds.load(std::memory_order_relaxed); }

    int Sets() {
        const std::lock_guard<std::mutex> lock(m_Mutex);
        return static_cast<int>(m_Sets.size());
    }

private:
    static constexpr std::size_t kMaxSets = 4;

    // The cached set for N, moved to the front, or null; under the lock.
    std::shared_ptr<const TFftTables> Find(int N) {
        for (auto it = m_Sets.begin(); it != m_Sets.end(); ++it) {
            if ((*it)->N == N) {
                m_Sets.splice(m_Sets.begin(), m_Sets, it);
                return m_Sets.front();
            }
        }
        return nullptr;
    }
    static constexpr std::size_t kSmallBytes = std::size_t{32} << 20;

    // Drops the sets used longest ago beyond the bounds; keeps the newest.
    void Trim() {
        const std::size_t limit = std::max(kSmallBytes, 3 * m_Sets.front()->bytes);
        std::size_t total = 0;
        for (const auto& set : m_Sets)
            total += set->bytes;
        while (m_Sets.size() > 1 && (m_Sets.size() > kMaxSets || total > limit)) {
            total -= m_Sets.back()->bytes;
            m_Sets.pop_back();
        }
    }

    std::mutex m_Mutex;
    std::list<std::shared_ptr<const TFftTables>> m_Sets; // most recently used first
    std::atomic<long> m_lBuilds{0};
};

// Defined before the killer, so that it is destroyed after it.
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
TTableCache s_Cache;
CTablesKiller s_TablesKiller;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

TTableCache& Cache() {
    return s_Cache;
}

// When the memory budget runs out, the cached sets are given back first.
const bool s_bReleasesUnderPressure = (SetBudgetReleaser(ReleaseTables), true);

// The work array of one transform: the set's spare one when it is free,
// else a new one; given back to the set (or freed, when the set got another
// meanwhile) however the transform ends.
class TWorkArray {
public:
    explicit TWorkArray(const TFftTables& tables)
        : data(tables.spareWork.exchange(nullptr)), m_Tables(tables) {
        if (data == nullptr)
            data = AllocateUninitialized(tables.workCount);
    }
    TWorkArray(const TWorkArray&) = delete;
    TWorkArray& operator=(const TWorkArray&) = delete;
    ~TWorkArray() {
        double* none = nullptr;
        if (!m_Tables.spareWork.compare_exchange_strong(none, data))
            FreeSamples(data);
    }

    double* data;

private:
    const TFftTables& m_Tables;
};

// All stages of a 2^M-point transform. Large ones run on the pool: first
// the blocks of the inner stages, then each outer stage pair, split by
// columns.
// Every butterfly is the one runStages does, so the bits do not depend on
// the number of threads.
void RunStages(int M, double* re, double* im, const TFftTables& t, TRunControl* control) {
    const fftkernels::Kernels& k = fftkernels::Best();
    if (M <= fftkernels::kInnerStages || ThreadCount() < 2) {
        k.runStages(M, re, im, t.stages, control);
        return;
    }
    const int blocks = 1 << (M - fftkernels::kInnerStages);
    ParallelFor(blocks, 1, control, [&](std::int64_t begin, std::int64_t end) {
        k.innerBlocks(M, re, im, t.stages, static_cast<int>(begin), static_cast<int>(end));
    });
    // A piece of an outer stage touches about 2^16 points: columns times
    // the 2^M / b points that each column of a pair reaches.
    for (int s = fftkernels::kInnerStages + 1; s <= M; s += 2) {
        const std::int64_t b = std::int64_t{1} << (s - 1);
        const std::int64_t octets = b / 8;
        const std::int64_t grain = std::max<std::int64_t>(1, (b << 13) >> M);
        ParallelFor(octets, grain, control, [&](std::int64_t begin, std::int64_t end) {
            k.outerColumns(M, s, re, im, t.stages, static_cast<int>(begin * 8),
                           static_cast<int>(end * 8));
        });
    }
}

// Runs piece(begin, end) over [0, n) in pieces of `grain`, on the pool
// when n is larger; it never stops (a piece may write the block).
template <class Piece> void InPieces(int n, int grain, Piece piece) {
    if (n <= grain || ThreadCount() < 2) {
        piece(0, n);
        return;
    }
    ParallelFor(n, grain, nullptr, [&](std::int64_t begin, std::int64_t end) {
        piece(static_cast<int>(begin), static_cast<int>(end));
    });
}

// Pieces of 2^16 points (multiples of 8), and as many tiles of the
// bit-reversed load.
constexpr int kPointsPiece = 1 << 16;
int LoadGrain(int M) {
    return std::max(1, kPointsPiece >> (2 * fftkernels::LoadTileBits(M)));
}

} // namespace

int PowerOfTwoExponent(int N) {
    int M = 0;
    while (M < 30 && (1 << M) < N)
        ++M;
    TONDRA_ASSERT((1 << M) == N);
    return M;
}

void ComputeTwiddles(int n, int first, int step, int count, double* sinTable, double* cosTable) {
    const TTwiddles twiddles(n);
    const auto fill = [&](std::int64_t begin, std::int64_t end) {
        for (std::int64_t i = begin; i < end; ++i)
            twiddles.At(first + step * i, cosTable[i], sinTable[i]);
    };
    // Each entry stands alone: pieces on the pool give the same bits.
    constexpr int kPiece = 1 << 15;
    if (count <= kPiece || ThreadCount() < 2)
        fill(0, count);
    else
        ParallelFor(count, kPiece, nullptr, fill);
}

void ReleaseTables() {
    Cache().Clear();
}

long FftTableBuilds() {
    return Cache().Builds();
}

int FftCachedSets() {
    return Cache().Sets();
}

Block& Block::FFT(TRunControl* control) {
    const int N = m_iSize;
    const int H = N / 2;
    const int M = PowerOfTwoExponent(H);
    const std::shared_ptr<const TFftTables> tables = Cache().Get(N);

    // The block is only written by the post-processing, after the last poll.
    double* x = m_pData;
    const TWorkArray work(*tables);
    double* dr = work.data;
    double* di = work.data + H;
    InPieces(fftkernels::LoadPieces(M), LoadGrain(M),
             [&](int begin, int end) { fftkernels::Best().loadForward(M, x, dr, di, begin, end); });
    RunStages(M, dr, di, *tables, control);

    // Post-processing, reading the transform scaled by c = 1/sqrt(H).
    const double c = 1.0 / std::sqrt(static_cast<double>(H));
    const double h = 1 / std::sqrt(2.0);
    // Bin 0 and the Nyquist bin are the sum and the difference of point 0.
    x[0] = ((dr[0] * c + di[0] * c) * h) * 2;
    const double nyquist = ((dr[0] * c - di[0] * c) * h) * 2;
    // The block is being written: no stop from here on.
    if (H >= 2)
        InPieces(H / 2 + 1, kPointsPiece, [&](int begin, int end) {
            fftkernels::Best().postProcess(H, dr, di, c, h, tables->post, x, begin, end);
        });
    x[H] = nyquist;

    m_dInterval = 1 / (N * m_dInterval);
    m_eDomain = dmComp;
    if (SameText(Unit(), "sec") || SameText(Unit(), "s"))
        SetUnit("Hz");
    return *this;
}

Block& Block::InverseFFT(TRunControl* control) {
    const int N = m_iSize;
    const int H = N / 2;
    const int M = PowerOfTwoExponent(N);
    double* y = m_pData;
    if (N == 1) {
        // One sample is its own bin.
        y[0] *= 0.5;
    } else {
        const std::shared_ptr<const TFftTables> tables = Cache().Get(N);
        const TWorkArray work(*tables);
        if (tables->fourStep) {
            FourStepInverse(*tables->fourStep, fftkernels::BuildCount() - 1, tables->stages,
                            tables->post, y, work.data, control);
        } else {
            double* dr = work.data;
            double* di = work.data + H;
            // The points in natural order, bins k and H - k together, then
            // bit-reversed: fewer operations and fewer streams than making each
            // point where the load puts it.
            const fftkernels::Kernels& k = fftkernels::Best();
            if (M - 1 <= fftkernels::kInnerStages) {
                // Stages within one block, which never poll: the points are
                // made in the block itself and loaded from there.
                k.preInverse(M - 1, y, y, y + H, tables->post, 0, H / 2 + 1);
                k.loadSplit(M - 1, y, y + H, dr, di, 0, fftkernels::LoadPieces(M - 1));
                RunStages(M - 1, dr, di, *tables, nullptr);
            } else {
                // The block is only written after the last poll.
                InPieces(H / 2 + 1, kPointsPiece, [&](int begin, int end) {
                    k.preInverse(M - 1, y, dr, di, tables->post, begin, end);
                });
                InPieces(fftkernels::LoadPieces(M - 1), LoadGrain(M - 1),
                         [&](int begin, int end) { k.loadInPlace(M - 1, dr, di, begin, end); });
                RunStages(M - 1, dr, di, *tables, control);
            }
            // Point n holds samples 2n and 2n + 1, conjugated; its scale is
            // 1 / sqrt(N) of the spectrum's halved bins.
            const double c = 0.5 / std::sqrt(static_cast<double>(N));
            InPieces(H, kPointsPiece, [&](int begin, int end) {
                fftkernels::Best().storeInverse(dr, di, c, y, begin, end);
            });
        }
    }

    m_dInterval = 1 / (N * m_dInterval);
    m_eDomain = dmTime;
    if (SameText(Unit(), "Hz"))
        SetUnit("sec");
    return *this;
}
