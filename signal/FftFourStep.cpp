#include "signal/FftFourStep.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/ThreadPool.h"
#include "signal/Fft.h"
#include "signal/Samples.h"

namespace {

// From N = 2^22 samples on the matrix beats the stages over all points, on one core and on eight
// (at 2^21 they are even on one core).
constexpr int kFirstFourStepBits = 22;

// Pieces of about 2^16 points.
constexpr std::int64_t kPiecePoints = std::int64_t{1} << 16;

std::int64_t Grain(std::int64_t pointsEach) {
    return std::max<std::int64_t>(1, kPiecePoints / pointsEach);
}

// One scratch area per slot of the pool, for the duration of one transform: the plan's spare one
// when it is free and serves as many threads, else a new one; given back to the plan (or freed,
// when the plan got another meanwhile) however the transform ends. The first line of the array
// holds its count of slots.
class TScratch {
public:
    explicit TScratch(const TFourStepPlan& plan)
        : m_Plan(plan), m_lEach(fftkernels::FourStepScratch(plan.shape)), m_iSlots(ThreadCount()),
          m_pBase(plan.spareScratch.exchange(nullptr)) {
        if (m_pBase != nullptr && m_pBase[0] >= m_iSlots) {
            m_iSlots = static_cast<int>(m_pBase[0]);
        } else {
            FreeSamples(m_pBase);
            m_pBase = AllocateUninitialized(static_cast<std::size_t>(kHead + m_lEach * m_iSlots));
            m_pBase[0] = m_iSlots;
        }
    }
    TScratch(const TScratch&) = delete;
    TScratch& operator=(const TScratch&) = delete;
    ~TScratch() {
        double* none = nullptr;
        if (!m_Plan.spareScratch.compare_exchange_strong(none, m_pBase))
            FreeSamples(m_pBase);
    }

    int Slots() const { return m_iSlots; }
    double* At(int slot) const { return m_pBase + kHead + m_lEach * slot; }

private:
    static constexpr long kHead = 8;

    const TFourStepPlan& m_Plan;
    long m_lEach;
    int m_iSlots;
    double* m_pBase;
};

} // namespace

TFourStepPlan::~TFourStepPlan() {
    FreeSamples(spareScratch.load());
}

std::unique_ptr<const TFourStepPlan> MakeFourStepPlan(int N) {
    if (N < (1 << kFirstFourStepBits))
        return nullptr;
    const int M = PowerOfTwoExponent(N / 2);
    auto plan = std::make_unique<TFourStepPlan>();
    fftkernels::FourStepShape& s = plan->shape;
    s.M = M;
    // Columns of at most 2^11 points: a batch of them, and a group of 8 rows, stay within the
    // level-2 cache.
    s.rowBits = std::min(M / 2, 11);
    s.colBits = M - s.rowBits;
    s.rowStride = (2L << s.colBits) + 8;
    plan->workCount = static_cast<std::size_t>(s.rowStride << s.rowBits);
    s.fineBits = (M + 1) / 2;
    const int H = 1 << M;
    const int fine = 1 << s.fineBits, coarse = H >> s.fineBits;
    plan->rotations.resize(2 * static_cast<std::size_t>(fine + coarse));
    double* next = plan->rotations.data();
    ComputeTwiddles(H, 0, 1, fine, next + fine, next);
    s.fineCos = next;
    s.fineSin = next + fine;
    next += 2 * fine;
    ComputeTwiddles(H, 0, fine, coarse, next + coarse, next);
    s.coarseCos = next;
    s.coarseSin = next + coarse;
    return plan;
}

void FourStepInverse(const TFourStepPlan& plan, int build, const fftkernels::StageTwiddles& tw,
                     const fftkernels::PostTwiddles& post, double* y, double* work,
                     TRunControl* control) {
    const fftkernels::FourStepShape& s = plan.shape;
    const fftkernels::FourStepKernels& f = fftkernels::FourStepBuild(build);
    const std::int64_t R = std::int64_t{1} << s.rowBits, C = std::int64_t{1} << s.colBits;
    const TScratch scratch(plan);
    constexpr int B = fftkernels::kFourStepBatch;
    ParallelForSlots(C / B, Grain(B * R), scratch.Slots(), control,
                     [&](std::int64_t begin, std::int64_t end, int slot) {
                         f.columns(s, tw, y, post, work, static_cast<int>(begin),
                                   static_cast<int>(end), scratch.At(slot));
                     });
    // Point n holds samples 2n and 2n + 1, conjugated; its scale is 1 / sqrt(N) of the
    // spectrum's halved bins.
    const double c = 0.5 / std::sqrt(2.0 * static_cast<double>(std::int64_t{1} << s.M));
    // The block is being written: no stop from here on.
    ParallelForSlots(R / 8, Grain(8 * C), scratch.Slots(), nullptr,
                     [&](std::int64_t begin, std::int64_t end, int slot) {
                         f.rowsStore(s, tw, work, c, y, static_cast<int>(begin),
                                     static_cast<int>(end), scratch.At(slot));
                     });
}
