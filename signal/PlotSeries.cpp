/*
 * Turns a block into the values a plot draws, either its own samples or magnitudes computed from a
 * split spectrum, and picks their vertical range. Use must come first: it sets the value pointer
 * and count that Summary and both Range methods read. The summary is built only when first asked
 * for and lives until Reset.
 */
#include "signal/PlotSeries.h"

#include "platform/Assert.h"
#include "signal/Block.h"

#include <algorithm>
#include <cmath>

bool PlotKindApplies(const Block& b, TPlotKind kind) {
    return kind == TPlotKind::pkSamples || (b.Domain() == dmComp && b.GetSize() >= 2);
}

bool ShowsSplitLayout(const Block& b, TPlotKind kind) {
    return kind == TPlotKind::pkSamples && b.Domain() == dmComp && b.GetSize() >= 4;
}

// With n = 8, sample 4 is the real part of bin 4 and sample 5 the imaginary part of bin 1.
TSplitSample SplitSample(int i, int n) {
    const int half = n / 2;
    return i <= half ? TSplitSample{i, false} : TSplitSample{i - half, true};
}

std::vector<double> SpectrumMagnitudes(const Block& b, bool decibel) {
    TONDRA_ASSERT(b.GetSize() >= 2);
    const int h = b.GetSize() / 2;
    const double* x = b.Data();
    std::vector<double> m(static_cast<std::size_t>(h) + 1);
    m[0] = std::fabs(x[0]);
    // Bins 0 and h stay out of the loop because x[h] is the Nyquist bin's real value, not an
    // imaginary part of bin 0.
    for (int k = 1; k < h; ++k)
        m[static_cast<std::size_t>(k)] = std::hypot(x[k], x[h + k]);
    m[static_cast<std::size_t>(h)] = std::fabs(x[h]);
    if (decibel)
        for (double& v : m)
            v = v > 0 ? 20 * std::log10(v) : -HUGE_VAL;
    return m;
}

void TPlotSeries::Reset() {
    // A null block makes the comparison in Use fail, which forces the rebuild.
    m_pBlock = nullptr;
    m_pSamples = nullptr;
    m_Magnitudes = {};
    m_pValues = nullptr;
    m_iCount = 0;
    m_pSummary.reset();
}

void TPlotSeries::Use(const Block& b, TPlotKind kind) {
    TONDRA_ASSERT(PlotKindApplies(b, kind));
    // Only the pointer to the samples is compared, so values changed in place go unnoticed unless
    // Reset is called first.
    if (m_pBlock == &b && m_pSamples == b.Data() && m_iSize == b.GetSize() &&
        m_eDomain == b.Domain() && m_eKind == kind)
        return;
    Reset();
    m_pBlock = &b;
    m_pSamples = b.Data();
    m_iSize = b.GetSize();
    m_eDomain = b.Domain();
    m_eKind = kind;
    m_sUnit = b.Unit();
    m_dInterval = b.Interval();
    if (kind == TPlotKind::pkSamples) {
        // Here the values are borrowed from the block, which must outlive their use; magnitudes
        // are held by the series itself.
        m_pValues = b.Data();
        m_iCount = PlotSampleCount(b);
        m_dStart = b.Start();
    } else {
        m_Magnitudes = SpectrumMagnitudes(b, kind == TPlotKind::pkMagnitudeDb);
        m_pValues = m_Magnitudes.data();
        m_iCount = static_cast<int>(m_Magnitudes.size());
        m_dStart = 0.0;
    }
}

const TMinMaxSummary& TPlotSeries::Summary() {
    TONDRA_ASSERT(m_iCount >= 1);
    if (!m_pSummary)
        m_pSummary = std::make_unique<TMinMaxSummary>(m_pValues, m_iCount);
    return *m_pSummary;
}

PlotRange TPlotSeries::RangeOf(double dMin, double dMax) const {
    if (m_eKind != TPlotKind::pkMagnitudeDb)
        return RangeOfExtremes(dMin, dMax);
    // Decibels: the largest value at the top and at most kDecibelSpan below
    // it, whatever the quietest bin.
    const double low = std::max(dMin, dMax - kDecibelSpan);
    // Extremes of -300 and 10 give -110 .. 10; equal extremes would leave no height, so they get
    // one decibel either way.
    return low < dMax ? PlotRange{low, dMax} : PlotRange{dMax - 1.0, dMax + 1.0};
}

PlotRange TPlotSeries::Range() {
    double dMin, dMax;
    if (!Summary().FiniteExtremes(dMin, dMax))
        return {-1.0, 1.0};
    return RangeOf(dMin, dMax);
}

PlotRange TPlotSeries::Range(PlotSpan span) {
    double dMin, dMax;
    Summary().Extremes(span.first, span.last, dMin, dMax);
    if (std::isfinite(dMin) && std::isfinite(dMax))
        return RangeOf(dMin, dMax);
    // Infinities or not-a-number in view: the finite values alone.
    bool found = false;
    // This scan costs time in proportion to the span, unlike the summary lookup above. The first
    // finite value replaces both extremes, discarding the non-finite ones.
    for (int k = span.first; k <= span.last; ++k) {
        const double v = m_pValues[k];
        if (!std::isfinite(v))
            continue;
        dMin = found ? std::fmin(dMin, v) : v;
        dMax = found ? std::fmax(dMax, v) : v;
        found = true;
    }
    return found ? RangeOf(dMin, dMax) : PlotRange{-1.0, 1.0};
}
