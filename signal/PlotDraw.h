#pragma once
// The drawing of the signal plot (signal/PlotDraw.cpp): the frame and grid
// (alone, the empty plot of a signal too short to draw), the whole plot
// that Block::Draw draws, and the XOR marker cross.
#include "platform/Canvas.h"
#include "signal/PlotGeometry.h"

#include <string>
#include <vector>

class TMinMaxSummary;

// White background, silver frame of the plot area and the dotted gray grid
// of gridX by gridY cells, exactly as Block::Draw draws them; leaves the
// brush white and the pen solid black. Returns the margin above and below
// the plot area. Grids of at least 1.
// With `lines`, the grid lines are drawn at its pixels instead (the rulers'
// ticks), in place of the even cells, and DrawPlot writes its range labels
// as given (in the rulers' digits) instead of with 15 digits.
struct TPlotGridLines {
    std::vector<int> xs; // vertical lines, x in the rect's coordinates
    std::vector<int> ys; // horizontal lines
    std::string high;    // the label of the upper edge
    std::string low;     // the label of the lower edge
};
int DrawPlotFrame(ICanvas& canvas, const CanvasRect& rect, int gridX, int gridY,
                  const TPlotGridLines* lines = nullptr);

// The cells of the signal window's grid, across and down.
constexpr int kPlotGridCells = 10;

// The whole plot of values[span.first .. span.last] into `rect`, with the
// rules of Block::Draw (which draws its default span with this): the frame
// and grid, the zero line, the curve (points, with circles when they lie
// more than 3 pixels apart, while the span has fewer samples than the rect
// has columns; otherwise one min-to-max stroke per column), the margin
// strips and the range labels. Requires range.low < range.high, span.first
// < span.last and grids of at least 1. With a summary of the values, each
// column's extremes come from it instead of a scan of the column's values:
// the same picture at a cost that depends on the columns, not the samples.
void DrawPlot(ICanvas& canvas, const CanvasRect& rect, PlotRange range, int gridX, int gridY,
              const double* values, PlotSpan span, const TMinMaxSummary* summary = nullptr,
              const TPlotGridLines* lines = nullptr);

// The marker: a vertical and a horizontal stroke of 20 pixels through
// (x, y) in yellow, drawn with the XOR pen mode, so that drawing it again at
// the same place restores the picture and the centre pixel keeps its
// colour. The pen mode is restored; the pen colour stays yellow.
void DrawCross(ICanvas& canvas, int x, int y);
