#pragma once
// Zoom and pan of a plot's abscissa, apart from any window: which span of
// samples a view shows after a zoom around the pointer, a pan, or a span
// selected by dragging. Positions map to samples as the curve is drawn:
// sample k of a view (first .. last) lies at x = (k - first) * width /
// (last - first). Every result is a valid span of a plot of `count` >= 2
// values (0 <= first < last <= count - 1). Plain arithmetic, callable from
// any thread.
#include "signal/PlotGeometry.h"

// The fractional sample at column x of a view `width` pixels wide.
double SamplePosition(PlotSpan view, int x, int width);

// `view` moved and cut so that it lies inside 0 .. count - 1 and shows at
// least two samples, keeping its number of steps where that fits.
PlotSpan ClampSpan(PlotSpan view, int count);

// The view zoomed by `factor` (> 1 zooms in, < 1 out) around column x: the
// sample under x stays under x as nearly as whole samples allow.
PlotSpan ZoomSpan(PlotSpan view, int count, int x, int width, double factor);

// The view moved by `pixels` columns of the picture (positive: later
// samples come into view), by at least one sample when pixels is not 0.
PlotSpan PanSpan(PlotSpan view, int count, double pixels, int width);

// The samples between columns x1 and x2 (either order, each held inside the
// box) of the view.
PlotSpan SelectSpan(PlotSpan view, int count, int x1, int x2, int width);
