/*
 * Converts between the samples and values of a plot and the pixels that show them. It keeps no
 * state, so calls may come in any order. A Block is first reduced to its sample count or full
 * span; the arithmetic then works on plain values. The automatic range comes from one scan for
 * extremes, with a second over the finite samples if the first yields a non-finite one, and is
 * then widened to touch zero.
 */
#include "signal/PlotGeometry.h"

#include <algorithm>
#include <cmath>

#include "platform/Assert.h"
#include "signal/Block.h"

int PlotSampleCount(const Block& b) {
    return b.Domain() == dmPower ? b.GetSize() / 2 : b.GetSize();
}

int PlotMargin(const ICanvas& canvas) {
    return PlotMargin(canvas.TextHeight("0"));
}

int PlotMargin(int textHeight) {
    return textHeight + 4;
}

int TruncatePixel(double v) {
    constexpr double kLimit = 16777216.0;
    // This test comes first because not-a-number fails both comparisons below and would reach the
    // cast, which is undefined for it. The limits guard the cast in the same way: 1e300 gives
    // 16777216, while -3.7 gives -3.
    if (std::isnan(v))
        return 0;
    if (v >= kLimit)
        return static_cast<int>(kLimit);
    if (v <= -kLimit)
        return -static_cast<int>(kLimit);
    return static_cast<int>(v);
}

PlotSpan FullSpan(const Block& b) {
    // A block of one sample gives 0 .. 0, a span without steps, which MarkerPosition refuses.
    return {0, PlotSampleCount(b) - 1};
}

int ColumnEnd(int c, int width, PlotSpan span) {
    const int steps = span.Steps();
    constexpr int kSinglePrecisionSteps = 1 << 24;
    long long e;
    if (steps < kSinglePrecisionSteps) {
        // The scale is held in single precision; the quotient is taken in
        // double, so that a boundary whose exact quotient lies just below a
        // half is not rounded up.
        const float xs = static_cast<float>(width) / static_cast<float>(steps);
        // For 5 steps in 2 columns the scale 0.4f lies slightly above 0.4, so column 0 gets
        // 2.49999996 + 0.5 and ends on sample 2. A single-precision quotient would round to 2.5
        // and end on 3.
        e = TruncatePixel(static_cast<double>(c + 1) / static_cast<double>(xs) + 0.5);
    } else {
        // The nearest sample to (c + 1) * steps / width, halves rounded up.
        const long long twice = 2LL * (c + 1) * steps + width;
        // Adding width before dividing by 2 * width adds the half. With 20000000 steps, width 1000
        // and c = 0 this is 40001000 / 2000, which truncates to 20000.
        e = twice / (2LL * width);
    }
    return static_cast<int>(std::min<long long>(span.first + e, span.last));
}

void SampleExtremes(const double* p, int count, double& dMin, double& dMax) {
    TONDRA_ASSERT(count >= 1);
    constexpr int kLanes = 4;
    double lo[kLanes], hi[kLanes];
    // Seeding each lane with p[0] keeps the lanes valid when count is below 4. If p[0] is
    // not-a-number, every later comparison is false and both results stay not-a-number, which
    // sends AutoRange to its finite scan.
    for (int j = 0; j < kLanes; ++j)
        lo[j] = hi[j] = p[0];
    int k = 0;
    for (; k + kLanes <= count; k += kLanes) {
        for (int j = 0; j < kLanes; ++j) {
            const double v = p[k + j];
            lo[j] = v < lo[j] ? v : lo[j];
            hi[j] = v > hi[j] ? v : hi[j];
        }
    }
    // The remainder goes into lane 0: of 10 values, two rounds take 8 and this loop the last 2.
    for (; k < count; ++k) {
        lo[0] = p[k] < lo[0] ? p[k] : lo[0];
        hi[0] = p[k] > hi[0] ? p[k] : hi[0];
    }
    dMin = lo[0];
    dMax = hi[0];
    for (int j = 1; j < kLanes; ++j) {
        dMin = lo[j] < dMin ? lo[j] : dMin;
        dMax = hi[j] > dMax ? hi[j] : dMax;
    }
}

namespace {

// Extremes of samples 0 .. n-1 that are finite; false when none is.
bool FiniteExtremes(const Block& b, int n, double& dMax, double& dMin) {
    // The outputs may arrive holding infinities or not-a-number, so the first finite sample
    // overwrites them instead of being compared. Their order, dMax before dMin, is the reverse of
    // SampleExtremes.
    bool found = false;
    for (int k = 0; k < n; ++k) {
        const double v = b.Data()[k];
        if (!std::isfinite(v))
            continue;
        dMax = found ? std::fmax(dMax, v) : v;
        dMin = found ? std::fmin(dMin, v) : v;
        found = true;
    }
    return found;
}

} // namespace

PlotRange AutoRange(const Block& b) {
    TONDRA_ASSERT(PlotSampleCount(b) >= 1);
    const int n = PlotSampleCount(b);
    double dMax, dMin;
    SampleExtremes(b.Data(), n, dMin, dMax);
    if (!std::isfinite(dMax) || !std::isfinite(dMin)) {
        // An infinity would make the scale 0 and a not-a-number has no
        // place: take the finite samples alone.
        if (!FiniteExtremes(b, n, dMax, dMin))
            return {-1.0, 1.0};
    }
    return RangeOfExtremes(dMin, dMax);
}

PlotRange RangeOfExtremes(double dMin, double dMax) {
    const double peak = std::fmax(std::fabs(dMax), std::fabs(dMin));
    // Without this case low would equal high, and DrawPlot requires low < high.
    if (peak == 0.0)
        return {-1.0, 1.0};
    // Extremes 3 and 5 give 0 .. 5, -2 and 5 give -5 .. 5. A smallest value of exactly 0 still
    // counts as reaching below: 0 and 5 give -5 .. 5.
    return {dMin <= 0.0 ? -peak : 0.0, dMax >= 0.0 ? peak : 0.0};
}

int ClampIndex(int index, int n) {
    if (index >= n)
        index = n - 1;
    if (index < 0)
        index = 0;
    return index;
}

PlotPoint MarkerPosition(const Block& b, int index, const CanvasRect& rect, int margin,
                         PlotRange range) {
    const int n = PlotSampleCount(b);
    TONDRA_ASSERT(n >= 2);
    // The index is clamped here because the other overload reads values[index] unchecked.
    return MarkerPosition(b.Data(), ClampIndex(index, n), FullSpan(b), rect, margin, range);
}

PlotPoint MarkerPosition(const double* values, int index, PlotSpan span, const CanvasRect& rect,
                         int margin, PlotRange range) {
    TONDRA_ASSERT(span.first < span.last);
    const double offset = static_cast<double>(index) - span.first;
    const int x =
        TruncatePixel(offset * (static_cast<double>(rect.Width()) / span.Steps()) + rect.left);
    // An empty range would divide by zero below, so the marker goes to mid-height.
    if (range.low == range.high)
        return {x, (rect.top + rect.bottom) / 2};
    const int p = rect.Height() - 2 * margin;
    // With top 0, height 120, margin 20 and range -1 .. 1, p is 80 and the value 0.5 lands on 0.5
    // * 80 / 2 + 20 = 40.
    const int y = TruncatePixel((range.high - values[index]) * p / (range.high - range.low) +
                                rect.top + margin);
    return {x, y};
}

int SampleIndexAt(int x, int width, int n) {
    TONDRA_ASSERT(n >= 1);
    return SampleIndexAt(x, width, PlotSpan{0, n - 1});
}

// Each sample owns an equal share of the width, count / width per column, whereas MarkerPosition
// spreads the steps. The two are therefore not exact inverses: with 2 samples in 100 pixels,
// column 50 already picks sample 1, whose marker stands at 100.
int SampleIndexAt(int x, int width, PlotSpan span) {
    TONDRA_ASSERT(span.first <= span.last && width >= 1);
    const double count = static_cast<double>(span.last) - span.first + 1;
    // Sample indices, unlike pixels, reach 2^31: truncate in double and clamp
    // before converting.
    const double offset = std::trunc(x * (count / width));
    if (!(offset >= 0))
        return span.first;
    if (offset >= count - 1)
        return span.last;
    return span.first + static_cast<int>(offset);
}

double ValueAt(int y, int height, int margin, PlotRange range) {
    int p = height - 2 * margin;
    // Keeps the divisor below positive when the margins use up the whole height.
    if (p < 1)
        p = 1;
    // Undoes the vertical scale of MarkerPosition, with y counted from the top of the box: row 40
    // of height 120, margin 20 and range -1 .. 1 gives 1 - 20 * 2 / 80 = 0.5.
    return range.high - (y - margin) * (range.high - range.low) / p;
}
