/*
 * Splits a picture into stacked boxes, turns a shared span of times into a pair of sample indices,
 * and maps a curve's times back to pixel columns. The functions keep no state.
 */
#include "signal/PlotTracks.h"

#include <algorithm>
#include <cmath>

std::vector<CanvasRect> TrackRects(const CanvasRect& rect, int count) {
    std::vector<CanvasRect> rects;
    if (count < 1)
        return rects;
    // Integer division: 100 rows for 3 tracks give 33, 33 and 34.
    const int height = rect.Height() / count;
    for (int i = 0; i < count; ++i) {
        const int top = rect.top + i * height;
        rects.push_back({rect.left, top, rect.right, i == count - 1 ? rect.bottom : top + height});
    }
    return rects;
}

std::optional<PlotSpan> TrackSpan(double from, double to, double start, double interval,
                                  int count) {
    if (count < 2 || !(interval > 0) || !std::isfinite(from) || !std::isfinite(to))
        return std::nullopt;
    if (from > to)
        std::swap(from, to);
    // The 1e-9 absorbs rounding: 0.3 / 0.1 comes out just below 3 and would otherwise lose sample
    // 3.
    const double last = std::floor((to - start) / interval + 1e-9);
    // Between two samples: the one before and the one after.
    const double first = std::min(std::ceil((from - start) / interval - 1e-9), last);
    if (last < 0 || first > count - 1)
        return std::nullopt;
    // Capping a at count - 2 leaves room for b = a + 1. A span from 2.3 to 2.6 steps gives last =
    // 2 and first = min(3, 2) = 2, hence samples 2 and 3.
    const int a = static_cast<int>(std::clamp(first, 0.0, count - 2.0));
    const int b = static_cast<int>(std::clamp(last, a + 1.0, count - 1.0));
    return PlotSpan{a, b};
}

CanvasRect TrackCurveRect(const CanvasRect& box, double from, double to, double first,
                          double last) {
    if (!(to > from))
        return box;
    const double perSecond = box.Width() / (to - from);
    auto column = [&](double t) {
        return static_cast<int>(std::clamp(std::lround((t - from) * perSecond) + 0L, 0L,
                                           static_cast<long>(box.Width())));
    };
    CanvasRect curve = box;
    // Stopping two columns before the right edge keeps the minimum width inside the box.
    curve.left = box.left + std::min(column(first), box.Width() - 2);
    curve.right = box.left + std::max(column(last), curve.left - box.left + 2);
    return curve;
}
