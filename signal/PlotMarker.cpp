/*
 * Tracks which picture is on the canvas and where its cross stands. Each repaint must be reported
 * before the next MoveTo, or the erasing stroke would draw a stray cross on the fresh picture.
 */
#include "signal/PlotMarker.h"

#include "signal/PlotDraw.h"

namespace {

// How far the cross reaches from its centre, in pixels.
constexpr int kCrossReach = 10;

} // namespace

void TPlotMarker::Painted(const std::string& name, PlotRange range) {
    m_sName = name;
    m_Range = range;
    m_Position.reset();
}

void TPlotMarker::PaintedNothing() {
    m_sName.clear();
    m_Position.reset();
}

std::optional<PlotRange> TPlotMarker::RangeOf(const std::string& name) const {
    // PaintedNothing leaves the old range in place; the empty name is what hides it.
    if (m_sName.empty() || m_sName != name)
        return std::nullopt;
    return m_Range;
}

void TPlotMarker::MoveTo(ICanvas& canvas, std::optional<PlotPoint> to) {
    if (m_Position)
        DrawCross(canvas, m_Position->x, m_Position->y);
    m_Position = to;
    if (m_Position)
        DrawCross(canvas, m_Position->x, m_Position->y);
}

std::optional<PlotPoint> TPlotMarker::Position() const {
    return m_Position;
}

CanvasRect TPlotMarker::Area() const {
    if (!m_Position)
        return {};
    // Right and bottom lie one past the reach: a centre x of 50 gives 40 .. 61.
    return {m_Position->x - kCrossReach, m_Position->y - kCrossReach,
            m_Position->x + kCrossReach + 1, m_Position->y + kCrossReach + 1};
}
