/*
 * Turns a zoom, pan or drag into a span of whole samples. ZoomSpan, PanSpan and SelectSpan first
 * pass the incoming view through ClampSpan, work out a fractional target in doubles, and hand
 * rounded numbers to Place, which forms the span that is returned. Nothing is kept between calls.
 */
#include "signal/PlotView.h"

#include "platform/Assert.h"

#include <algorithm>
#include <cmath>

namespace {

// A whole sample in 0 .. count - 1 from a fractional one.
long long NearestSample(double position, int count) {
    // Written as a negation so that NaN goes to sample 0 too.
    if (!(position > 0))
        return 0;
    return std::min<long long>(std::llround(std::min(position, 4e18)), count - 1);
}

// The span of `steps` (at least 1, at most count - 1) starting as near to
// `first` as fits into 0 .. count - 1.
PlotSpan Place(long long first, long long steps, int count) {
    steps = std::clamp<long long>(steps, 1, count - 1);
    // The steps are limited first: that keeps count - 1 - steps from being negative, as std::clamp
    // needs ordered bounds.
    first = std::clamp<long long>(first, 0, count - 1 - steps);
    return {static_cast<int>(first), static_cast<int>(first + steps)};
}

} // namespace

double SamplePosition(PlotSpan view, int x, int width) {
    return view.first + static_cast<double>(x) * view.Steps() / std::max(width, 1);
}

PlotSpan ClampSpan(PlotSpan view, int count) {
    TONDRA_ASSERT(count >= 2);
    return Place(view.first, static_cast<long long>(view.last) - view.first, count);
}

PlotSpan ZoomSpan(PlotSpan view, int count, int x, int width, double factor) {
    view = ClampSpan(view, count);
    if (!(factor > 0) || !std::isfinite(factor))
        return view;
    const double anchor = SamplePosition(view, x, width);
    const double steps = std::clamp(view.Steps() / factor, 1.0, count - 1.0);
    const long long newSteps = std::llround(steps);
    const double share = width > 0 ? static_cast<double>(x) / width : 0.0;
    // View 0 .. 100 at x = 100 of 200 with factor 2: the anchor is 50, 50 steps remain, half of
    // them lie left of x, giving 25 .. 75.
    return Place(std::llround(anchor - share * static_cast<double>(newSteps)), newSteps, count);
}

PlotSpan PanSpan(PlotSpan view, int count, double pixels, int width) {
    view = ClampSpan(view, count);
    double shift = pixels * view.Steps() / std::max(width, 1);
    if (shift != 0 && std::fabs(shift) < 1)
        shift = shift > 0 ? 1 : -1;
    // The limit of 4e9 exceeds any int count and keeps llround in range.
    return Place(view.first + std::llround(std::clamp(shift, -4e9, 4e9)), view.Steps(), count);
}

PlotSpan SelectSpan(PlotSpan view, int count, int x1, int x2, int width) {
    view = ClampSpan(view, count);
    const int left = std::clamp(std::min(x1, x2), 0, width);
    const int right = std::clamp(std::max(x1, x2), 0, width);
    const long long a = NearestSample(SamplePosition(view, left, width), count);
    const long long b = NearestSample(SamplePosition(view, right, width), count);
    return Place(a, std::max<long long>(b - a, 1), count);
}
