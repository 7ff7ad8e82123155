#pragma once
// Signals side by side: the plot stacked as tracks, one signal each, that
// share the time axis of the current signal's view. Where each track lies
// and which of its samples fall into the shared span of time. Plain
// arithmetic, callable from any thread.
#include "signal/PlotGeometry.h"

#include <optional>
#include <vector>

// At most this many tracks are shown (the first signals in registry order).
constexpr int kMostTracks = 8;

// `count` tracks of equal height (the last takes what the division leaves)
// from the top of `rect` down; none for a count below 1.
std::vector<CanvasRect> TrackRects(const CanvasRect& rect, int count);

// The samples of a signal (first value at `start`, `interval` apart,
// `count` values) that lie in the times `from` .. `to`: the nearest whole
// samples, at least two; none when the signal has fewer than two values or
// lies wholly outside those times.
std::optional<PlotSpan> TrackSpan(double from, double to, double start, double interval, int count);

// The part of a track's box that the times `first` .. `last` of its curve
// take on the shared axis `from` .. `to` across the box (at least two
// columns, inside the box).
CanvasRect TrackCurveRect(const CanvasRect& box, double from, double to, double first, double last);
