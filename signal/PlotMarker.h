#pragma once
// The cross that marks the selected sample on the plot, and the picture it
// stands on: the name and value range of the signal painted last. The cross
// is drawn in XOR mode (DrawCross), so drawing it again where it is erases
// it: MoveTo erases it where it was and draws it where it goes. The thread
// that paints the plot only.
#include "platform/Canvas.h"
#include "signal/PlotGeometry.h"

#include <optional>
#include <string>

class TPlotMarker {
public:
    // A picture of the signal `name` in `range` was painted: no cross on it
    // yet.
    void Painted(const std::string& name, PlotRange range);
    // A picture without a signal (or too short for a curve) was painted.
    void PaintedNothing();
    // The value range of the picture when it shows the signal `name`.
    std::optional<PlotRange> RangeOf(const std::string& name) const;

    // Erases the cross where it is and draws it at `to`; without a point
    // the cross is only erased.
    void MoveTo(ICanvas& canvas, std::optional<PlotPoint> to);
    // Where the cross is drawn; none when it is not.
    std::optional<PlotPoint> Position() const;
    // The pixels the cross covers; empty when none is drawn.
    CanvasRect Area() const;

private:
    std::string m_sName;
    PlotRange m_Range{0.0, 0.0};
    std::optional<PlotPoint> m_Position;
};
