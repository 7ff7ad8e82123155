/*
 * Converts a drag's pixel columns into sample indices, and a sample range back into columns, into
 * a zoomed view or into status text. The functions share no state; RangeColumns inverts the
 * column-to-sample rule that DragRange applies through SampleIndexAt.
 */
#include "signal/PlotSelection.h"

#include "platform/Assert.h"

#include <algorithm>
#include <cmath>

TSampleRange DragRange(PlotSpan view, int x1, int x2, int width) {
    TONDRA_ASSERT(width >= 1 && view.first <= view.last);
    const int left = std::clamp(std::min(x1, x2), 0, width - 1);
    const int right = std::clamp(std::max(x1, x2), 0, width - 1);
    return {SampleIndexAt(left, width, view), SampleIndexAt(right, width, view)};
}

bool RangeColumns(TSampleRange range, PlotSpan view, int width, int& left, int& right) {
    if (range.last < view.first || range.first > view.last || width < 1)
        return false;
    // Sample k owns the columns whose truncated position is k: from
    // ceil((k - first) * width / count) on.
    const double count = static_cast<double>(view.last) - view.first + 1;
    const double perSample = width / count;
    auto startOf = [&](long long k) {
        return std::ceil(static_cast<double>(k - view.first) * perSample);
    };
    left =
        static_cast<int>(std::clamp(startOf(std::max(range.first, view.first)), 0.0, width - 1.0));
    // One column before the next sample's start: 10 samples in 100 columns put range 2 .. 3 on 20
    // .. 39. Where samples outnumber columns this can fall below left, so the lower bound keeps
    // one column.
    right = static_cast<int>(std::clamp(startOf(static_cast<long long>(range.last) + 1) - 1,
                                        static_cast<double>(left), width - 1.0));
    return true;
}

PlotSpan SpanOfRange(TSampleRange range, int count) {
    TONDRA_ASSERT(count >= 2);
    // Stopping at count - 2 leaves room for a second sample: 99 .. 99 of 100 becomes 98 .. 99.
    const int first = std::clamp(range.first, 0, count - 2);
    const int last = std::clamp(range.last, first + 1, count - 1);
    return {first, last};
}

std::string SelectionText(TSampleRange range, double start, double interval, const TimeText& time) {
    const double from = start + range.first * interval;
    const double to = start + range.last * interval;
    // The length counts one interval per sample, so it exceeds to - from by one interval.
    return "Selected " + std::to_string(range.first) + " .. " + std::to_string(range.last) + " (" +
           std::to_string(range.Count()) + (range.Count() == 1 ? " sample), " : " samples), ") +
           time(from) + " .. " + time(to) + " (" +
           time(static_cast<double>(range.Count()) * interval) + ")";
}
