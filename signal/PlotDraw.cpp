// The drawing of the signal plot: its frame and grid, the curve and the
// marker cross.
#include "signal/PlotDraw.h"

#include "signal/MinMaxSummary.h"
#include "signal/PlotGeometry.h"

#include "platform/Assert.h"
#include "platform/Numbers.h"

#include <cmath>

int DrawPlotFrame(ICanvas& canvas, const CanvasRect& rect, int gridX, int gridY,
                  const TPlotGridLines* lines) {
    TONDRA_ASSERT(gridX >= 1 && gridY >= 1);
    canvas.SetBrushColor(kWhite);
    canvas.FillRect(rect.left, rect.top, rect.right, rect.bottom);
    canvas.SetPenColor(kBlack);

    const int m = PlotMargin(canvas);
    const int w = rect.Width();
    const int plotTop = rect.top + m;
    const int plotBottom = rect.bottom - m;
    const int p = plotBottom - plotTop;

    canvas.SetBrushColor(kSilver);
    canvas.FrameRect(rect.left, plotTop, rect.right, plotBottom);
    canvas.SetBrushColor(kWhite);

    canvas.SetPenStyle(PenStyle::psDot);
    canvas.SetPenColor(kGray);
    if (lines != nullptr) {
        for (int y : lines->ys)
            if (y > plotTop && y < plotBottom) {
                canvas.MoveTo(rect.left, y);
                canvas.LineTo(rect.right, y);
            }
        for (int x : lines->xs)
            if (x > rect.left && x < rect.right) {
                canvas.MoveTo(x, plotTop);
                canvas.LineTo(x, plotBottom);
            }
    }
    for (int i = 1; lines == nullptr && i < gridY; ++i) {
        const int y = TruncatePixel(static_cast<double>(p) / gridY * i) + plotTop;
        canvas.MoveTo(rect.left, y);
        canvas.LineTo(rect.right, y);
    }
    for (int j = 1; lines == nullptr && j < gridX; ++j) {
        const int x = TruncatePixel(static_cast<double>(w) / gridX * j) + rect.left;
        canvas.MoveTo(x, plotTop);
        canvas.LineTo(x, plotBottom);
    }
    canvas.SetPenStyle(PenStyle::psSolid);
    canvas.SetPenColor(kBlack);
    return m;
}

// Nine parameters: the drawing's place, range, grid, values and their
// summary, each needed by some caller.
// NOLINTNEXTLINE(readability-function-size)
void DrawPlot(ICanvas& canvas, const CanvasRect& rect, PlotRange range, int gridX, int gridY,
              const double* values, PlotSpan span, const TMinMaxSummary* summary,
              const TPlotGridLines* lines) {
    TONDRA_ASSERT(span.first < span.last);
    TONDRA_ASSERT(range.low < range.high);
    const double low = range.low, high = range.high;
    const int kd = span.first, kf = span.last;

    const int m = DrawPlotFrame(canvas, rect, gridX, gridY, lines);
    const int w = rect.Width();
    const int plotTop = rect.top + m;
    const int p = rect.Height() - 2 * m;

    // Both scales are single precision, which fixes the pixel of each sample;
    // only a vertical scale that single precision cannot hold (a range wider
    // than about 1e38 pixels per unit, or narrower) stays in double, where it
    // would otherwise flatten the curve onto the top edge or blow it up. The
    // horizontal one is used only for point plots, of fewer steps than
    // columns; the columns of a stroke plot come from ColumnEnd.
    const float xs = static_cast<float>(w) / static_cast<float>(span.Steps());
    const double exactYs = p / (high - low);
    const float floatYs = static_cast<float>(exactYs);
    const double ys = floatYs == 0.0f || std::isinf(floatYs) ? exactYs : floatYs;
    const bool circles = xs > 3;

    if (high * low < 0) {
        canvas.SetPenColor(kGray);
        const int y0 = TruncatePixel(high * ys) + plotTop;
        canvas.MoveTo(rect.left, y0);
        canvas.LineTo(rect.right, y0);
        canvas.SetPenColor(kBlack);
    }

    auto yOf = [&](double v) { return TruncatePixel((high - v) * ys + plotTop); };
    if (span.Steps() + 1 < w) {
        for (int k = kd; k <= kf; ++k) {
            const int x =
                TruncatePixel(static_cast<float>(k - kd) * xs + static_cast<float>(rect.left));
            const int y = yOf(values[k]);
            if (k == kd)
                canvas.MoveTo(x, y);
            else
                canvas.LineTo(x, y);
            if (circles)
                canvas.Ellipse(x - 2, y - 2, x + 2, y + 2);
        }
    } else {
        int s = kd;
        for (int c = 0; c < w; ++c) {
            const int e = ColumnEnd(c, w, span);
            double vMin, vMax;
            if (summary != nullptr)
                summary->Extremes(s, e, vMin, vMax);
            else
                SampleExtremes(values + s, e - s + 1, vMin, vMax);
            s = e;
            const int y1 = yOf(vMax);
            int y2 = yOf(vMin);
            if (y1 == y2)
                y2 = y1 + 1;
            canvas.MoveTo(rect.left + c, y1);
            canvas.LineTo(rect.left + c, y2);
        }
    }

    canvas.SetBrushColor(kWhite);
    canvas.FillRect(rect.left, rect.top, rect.right, rect.top + m);
    canvas.FillRect(rect.left, rect.bottom - m + 1, rect.right, rect.bottom);

    canvas.TextOut(rect.left + 5, rect.top + 2, lines != nullptr ? lines->high : FloatToStr(high));
    canvas.TextOut(rect.left + 5, rect.bottom - m + 2,
                   lines != nullptr ? lines->low : FloatToStr(low));
}

void DrawCross(ICanvas& canvas, int x, int y) {
    const PenMode mode = canvas.GetPenMode();
    canvas.SetPenMode(PenMode::pmXor);
    canvas.SetPenColor(kYellow);
    canvas.MoveTo(x, y - 10);
    canvas.LineTo(x, y + 10);
    canvas.MoveTo(x - 10, y);
    canvas.LineTo(x + 10, y);
    canvas.SetPenMode(mode);
}
