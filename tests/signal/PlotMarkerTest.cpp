// The marker cross of the plot: where it is drawn and erased, and the
// picture it belongs to.
#include "signal/PlotMarker.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/RecordingCanvas.h"

namespace {

// The centres of the crosses drawn, in order: each is two XOR lines.
std::vector<PlotPoint> Crosses(const RecordingCanvas& canvas) {
    std::vector<PlotPoint> centres;
    const std::vector<CanvasOp> lines = canvas.Only(CanvasOp::kLine);
    for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
        EXPECT_EQ(lines[i].mode, PenMode::pmXor);
        EXPECT_EQ(lines[i + 1].mode, PenMode::pmXor);
        centres.push_back({lines[i].rect.left, lines[i + 1].rect.top});
    }
    return centres;
}

TEST(PlotMarker, AMoveErasesTheCrossWhereItWasAndDrawsItWhereItGoes) {
    TPlotMarker marker;
    marker.Painted("s", {-1.0, 1.0});
    RecordingCanvas canvas;
    marker.MoveTo(canvas, PlotPoint{40, 30});
    marker.MoveTo(canvas, PlotPoint{50, 20});
    marker.MoveTo(canvas, std::nullopt);
    EXPECT_EQ(Crosses(canvas), (std::vector<PlotPoint>{{40, 30}, {40, 30}, {50, 20}, {50, 20}}));
    EXPECT_FALSE(marker.Position().has_value());
    EXPECT_EQ(marker.Area(), CanvasRect{});
}

TEST(PlotMarker, ANewPictureHoldsNoCross) {
    TPlotMarker marker;
    marker.Painted("s", {0.0, 2.0});
    RecordingCanvas canvas;
    marker.MoveTo(canvas, PlotPoint{5, 6});
    EXPECT_EQ(marker.Position(), (PlotPoint{5, 6}));
    EXPECT_EQ(marker.Area(), (CanvasRect{-5, -4, 16, 17}));
    // Painting anew removed the old cross with the old picture: the next
    // move draws only the new one.
    marker.Painted("s", {0.0, 2.0});
    EXPECT_FALSE(marker.Position().has_value());
    RecordingCanvas next;
    marker.MoveTo(next, PlotPoint{7, 8});
    EXPECT_EQ(Crosses(next), (std::vector<PlotPoint>{{7, 8}}));
}

TEST(PlotMarker, TheRangeBelongsToThePaintedSignalOnly) {
    TPlotMarker marker;
    EXPECT_FALSE(marker.RangeOf("s").has_value());
    marker.Painted("s", {-3.0, 3.0});
    EXPECT_EQ(marker.RangeOf("s"), (PlotRange{-3.0, 3.0}));
    EXPECT_FALSE(marker.RangeOf("t").has_value());
    marker.PaintedNothing();
    EXPECT_FALSE(marker.RangeOf("s").has_value());
}

} // namespace
