#pragma once
// A selected range of a signal's samples in the plot, apart from any window:
// the samples a drag over the plot covers, the columns that show them, the
// view that zooms to them, and the status bar's words for them. A drag
// selects by the click's rule (SampleIndexAt), so that it begins at the
// sample a click at its start picks and ends at the one a click at its end
// picks. Plain arithmetic, callable from any thread.
#include "signal/PlotGeometry.h"

#include <functional>
#include <string>

// Samples first .. last, both included; first <= last.
struct TSampleRange {
    int first;
    int last;
    long long Count() const { return static_cast<long long>(last) - first + 1; }
    friend bool operator==(TSampleRange, TSampleRange) = default;
};

// The samples under a drag from column x1 to column x2 (either order, each
// held inside the box) of `view` in a box `width` pixels wide (>= 1).
TSampleRange DragRange(PlotSpan view, int x1, int x2, int width);

// The columns left .. right (both included, inside the box) that show the
// samples of `range` in `view`; false when none of them is in view.
bool RangeColumns(TSampleRange range, PlotSpan view, int width, int& left, int& right);

// The view that shows `range` whole, at least two samples, inside a plot of
// `count` >= 2 values.
PlotSpan SpanOfRange(TSampleRange range, int count);

// What the status bar says of a selection of a signal that starts at
// `start`, `interval` apart: "Selected 100 .. 199 (100 samples), 0.1 sec ..
// 0.199 sec (0.1 sec)". `time` writes an abscissa or a length with its unit.
using TimeText = std::function<std::string(double seconds)>;
std::string SelectionText(TSampleRange range, double start, double interval, const TimeText& time);
