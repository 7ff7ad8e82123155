#pragma once
// The arithmetic of the signal plot, apart from any drawing: how many samples
// the plot shows, the vertical range it chooses, where the marker of a sample
// lies, and which sample and value lie under the mouse. Every pixel
// coordinate is computed as the plot draws it (truncation toward zero) and
// saturates instead of overflowing, so non-finite samples or ranges give
// coordinates far outside the box, never undefined behaviour.
#include "platform/Canvas.h"

class Block;

// What the plot shows of a block: its size, or the first half (size / 2) of
// a power spectrum.
int PlotSampleCount(const Block& b);

// The height of the strips above and below the plot area: the text height
// of "0" plus 4 pixels.
int PlotMargin(const ICanvas& canvas);
int PlotMargin(int textHeight);

// Truncation toward zero into the pixel range -2^24 .. 2^24; not-a-number
// gives 0.
int TruncatePixel(double v);

// The samples a plot shows: indices first .. last of its values, first <
// last. The full view of a block is 0 .. PlotSampleCount - 1; a zoomed view
// is a part of it.
struct PlotSpan {
    int first;
    int last;
    int Steps() const { return last - first; }
    friend bool operator==(PlotSpan, PlotSpan) = default;
};
PlotSpan FullSpan(const Block& b);

// The last sample of pixel column c (0-based) of a curve `width` pixels wide
// over `span` drawn as one stroke per column: the sample nearest to where
// the column's right edge falls, at most span.last. Spans of fewer than 2^24
// steps use a single-precision scale, which fixes the sample each column
// ends on (the pictures and their tests hold those columns); longer ones are computed exactly in
// integers, where single precision could no longer tell the samples apart.
int ColumnEnd(int c, int width, PlotSpan span);

// The smallest and largest of p[0 .. count-1], count >= 1: the values that
// Block::MinMax finds for samples that are numbers, computed in independent
// lanes so that long signals are scanned at memory speed. A not-a-number
// sample may or may not be taken.
void SampleExtremes(const double* p, int count, double& dMin, double& dMax);

struct PlotRange {
    double low;
    double high;
    friend bool operator==(PlotRange, PlotRange) = default;
};

// AutoRange's rule for values whose extremes (finite) are dMin and dMax.
PlotRange RangeOfExtremes(double dMin, double dMax);

// Symmetric around zero and as tall as the largest magnitude, except 0 ..
// peak when every sample is above zero and -peak .. 0 when every one is
// below; -1 .. 1 for an all-zero signal; over the samples the plot shows. Infinite and not-a-number
// samples are left out of the choice (-1 .. 1 when no sample is finite), so the range is always
// finite with low < high. Requires PlotSampleCount(b) >= 1.
PlotRange AutoRange(const Block& b);

// The index rule of the signal window: `index` raised to 0 and lowered to
// n - 1 (n >= 1).
int ClampIndex(int index, int n);

struct PlotPoint {
    int x;
    int y;
    friend bool operator==(PlotPoint, PlotPoint) = default;
};

// Centre of the marker of sample `index` (clamped) in a plot drawn into
// `rect` with `margin` and range low .. high. Requires
// PlotSampleCount(b) >= 2.
PlotPoint MarkerPosition(const Block& b, int index, const CanvasRect& rect, int margin,
                         PlotRange range);
// The same for values[index] in a plot of `span`: x = truncate((index -
// first) * rect width / steps + rect left), computed in double, so that
// every index of a long signal gets its own place. `index` is not clamped:
// one outside the span lies outside the box.
PlotPoint MarkerPosition(const double* values, int index, PlotSpan span, const CanvasRect& rect,
                         int margin, PlotRange range);

// The sample under column x of a box `width` pixels wide showing n samples:
// truncate(x * n / width), clamped to 0 .. n - 1. Requires n >= 1 and
// width >= 1.
int SampleIndexAt(int x, int width, int n);
// The same over `span`: first + truncate(x * (last - first + 1) / width),
// clamped to the span.
int SampleIndexAt(int x, int width, PlotSpan span);

// The value that the curve's scale puts at row y of a box `height` pixels
// tall; above high in the top margin, below low in the bottom one. A box
// without a plot area (height <= 2 margin) counts as one pixel tall.
double ValueAt(int y, int height, int margin, PlotRange range);
