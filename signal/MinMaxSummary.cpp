/*
 * Answers minimum and maximum queries over any range of a sample array without reading every
 * sample. The constructor reduces each block of kBlock samples to one entry, then groups of
 * kFanOut entries to one, until a single entry is left. Extremes reads samples at the ragged ends
 * of a range and climbs these levels for the middle. The samples are not copied, so they must
 * outlive the summary and stay unchanged.
 */
#include "signal/MinMaxSummary.h"

#include "platform/Assert.h"
#include "signal/PlotGeometry.h"

#include <algorithm>
#include <cmath>

// Long: one pass over the samples per level.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
TMinMaxSummary::TMinMaxSummary(const double* values, int count)
    : m_pValues(values), m_iCount(count) {
    TONDRA_ASSERT(count >= 1);
    // The count is widened before rounding up, so the sum cannot overflow an int; the last block
    // may be short.
    std::vector<Entry> level((static_cast<std::size_t>(count) + kBlock - 1) / kBlock);
    for (std::size_t j = 0; j < level.size(); ++j) {
        const long long from = static_cast<long long>(j) * kBlock;
        const int n = static_cast<int>(std::min<long long>(kBlock, count - from));
        SampleExtremes(values + from, n, level[j].dMin, level[j].dMax);
        if (std::isfinite(level[j].dMin) && std::isfinite(level[j].dMax))
            continue;
        // Blocks with infinities or not-a-number are rare: the finite
        // extremes are found from their values alone.
        for (int k = 0; k < n; ++k) {
            const double v = values[from + k];
            if (!std::isfinite(v))
                continue;
            m_Finite.dMin = m_bAnyFinite ? std::fmin(m_Finite.dMin, v) : v;
            m_Finite.dMax = m_bAnyFinite ? std::fmax(m_Finite.dMax, v) : v;
            m_bAnyFinite = true;
        }
    }
    // Blocks with a non-finite extreme were already folded in value by value above, so they are
    // skipped here.
    for (const Entry& e : level) {
        if (!std::isfinite(e.dMin) || !std::isfinite(e.dMax))
            continue;
        m_Finite.dMin = m_bAnyFinite ? std::fmin(m_Finite.dMin, e.dMin) : e.dMin;
        m_Finite.dMax = m_bAnyFinite ? std::fmax(m_Finite.dMax, e.dMax) : e.dMax;
        m_bAnyFinite = true;
    }
    m_Levels.push_back(std::move(level));
    while (m_Levels.back().size() > 1) {
        // This reference dies when push_back below grows m_Levels, so each round takes it afresh.
        const std::vector<Entry>& below = m_Levels.back();
        std::vector<Entry> up((below.size() + kFanOut - 1) / kFanOut);
        for (std::size_t j = 0; j < up.size(); ++j) {
            const std::size_t from = j * kFanOut;
            const std::size_t to = std::min(below.size(), from + kFanOut);
            Entry e = below[from];
            for (std::size_t k = from + 1; k < to; ++k) {
                e.dMin = below[k].dMin < e.dMin ? below[k].dMin : e.dMin;
                e.dMax = below[k].dMax > e.dMax ? below[k].dMax : e.dMax;
            }
            up[j] = e;
        }
        m_Levels.push_back(std::move(up));
    }
}

// Widens dMin and dMax by entries from .. to - 1; both must already hold values. An empty range
// changes nothing.
void TMinMaxSummary::Take(const std::vector<Entry>& level, long long from, long long to,
                          double& dMin, double& dMax) const {
    for (long long k = from; k < to; ++k) {
        const Entry& e = level[static_cast<std::size_t>(k)];
        dMin = e.dMin < dMin ? e.dMin : dMin;
        dMax = e.dMax > dMax ? e.dMax : dMax;
    }
}

void TMinMaxSummary::Extremes(int first, int last, double& dMin, double& dMax) const {
    TONDRA_ASSERT(0 <= first && first <= last && last < m_iCount);
    const long long lo = first, hi = static_cast<long long>(last) + 1;
    long long a = (lo + kBlock - 1) / kBlock, b = hi / kBlock;
    // With fewer than two whole blocks inside, a may even exceed b, so the samples are scanned
    // directly.
    if (b - a < 2) {
        SampleExtremes(m_pValues + first, last - first + 1, dMin, dMax);
        return;
    }
    // The ragged ends from the values, the aligned middle from the levels.
    double headMin, headMax, tailMin, tailMax;
    // The extra sample at each end lies in the middle part. It keeps both scans non-empty when the
    // range is aligned, and counting it twice cannot change an extreme.
    SampleExtremes(m_pValues + first, static_cast<int>(a * kBlock - lo) + 1, headMin, headMax);
    SampleExtremes(m_pValues + b * kBlock - 1, static_cast<int>(hi - b * kBlock) + 1, tailMin,
                   tailMax);
    dMin = tailMin < headMin ? tailMin : headMin;
    dMax = tailMax > headMax ? tailMax : headMax;
    for (std::size_t level = 0; a < b; ++level) {
        const std::vector<Entry>& entries = m_Levels[level];
        if (level + 1 == m_Levels.size() || b - a < 2 * kFanOut) {
            Take(entries, a, b, dMin, dMax);
            break;
        }
        // Entries without a complete parent in the range are taken here, the rest one level up.
        // Were kFanOut 4, a = 3 and b = 13 would take entries 3 and 12 and go on with parents 1
        // and 2.
        const long long na = (a + kFanOut - 1) / kFanOut, nb = b / kFanOut;
        Take(entries, a, na * kFanOut, dMin, dMax);
        Take(entries, nb * kFanOut, b, dMin, dMax);
        a = na;
        b = nb;
    }
}

// On false no finite sample exists and the two outputs carry no meaning.
bool TMinMaxSummary::FiniteExtremes(double& dMin, double& dMax) const {
    dMin = m_Finite.dMin;
    dMax = m_Finite.dMax;
    return m_bAnyFinite;
}

std::size_t TMinMaxSummary::Bytes() const {
    std::size_t bytes = 0;
    for (const std::vector<Entry>& level : m_Levels)
        bytes += level.capacity() * sizeof(Entry);
    return bytes;
}
