// The samples a drag over the plot selects, the columns that show them and
// the view that zooms to them.
#include "signal/PlotSelection.h"

#include "platform/Numbers.h"
#include "signal/PlotTicks.h"
#include "signal/PlotTracks.h"

#include <gtest/gtest.h>

namespace {

// A drag from x1 to x2 selects every sample whose columns it touches and no
// other: the columns of the first and last selected samples hold x1 and x2
// (within the one column a sample may share with its neighbour), and a
// shade over the selection covers the dragged columns.
TEST(PlotSelection, ADragSelectsTheSamplesUnderIt) {
    const struct {
        PlotSpan view;
        int width;
        int x1;
        int x2;
    } cases[] = {
        {{0, 99999}, 500, 100, 300},     // 200 samples a column
        {{0, 9}, 500, 120, 370},         // 50 columns a sample
        {{5000, 5999}, 640, 639, 3},     // backwards, to the last column
        {{0, 2147483646}, 1000, 0, 999}, // the whole of the longest signal
        {{0, 1}, 300, 10, 20},           // inside one sample
    };
    for (const auto& c : cases) {
        const TSampleRange r = DragRange(c.view, c.x1, c.x2, c.width);
        const int left = std::min(c.x1, c.x2);
        const int right = std::max(c.x1, c.x2);
        EXPECT_EQ(r.first, SampleIndexAt(left, c.width, c.view));
        EXPECT_EQ(r.last, SampleIndexAt(right, c.width, c.view));
        int from = 0;
        int to = 0;
        ASSERT_TRUE(RangeColumns(r, c.view, c.width, from, to));
        EXPECT_LE(from, left);
        EXPECT_GE(to, right);
        const double perSample =
            static_cast<double>(c.width) / (static_cast<double>(c.view.last) - c.view.first + 1);
        EXPECT_LE(left - from, std::max(1.0, perSample)) << c.x1 << " " << c.x2;
        EXPECT_LE(to - right, std::max(1.0, perSample)) << c.x1 << " " << c.x2;
    }
}

TEST(PlotSelection, ColumnsOutOfViewAndTheZoomToASelection) {
    int left = 0;
    int right = 0;
    EXPECT_FALSE(RangeColumns({0, 9}, {10, 19}, 100, left, right));
    ASSERT_TRUE(RangeColumns({5, 14}, {10, 19}, 100, left, right));
    EXPECT_EQ(left, 0);
    EXPECT_EQ(right, 49);
    ASSERT_TRUE(RangeColumns({15, 40}, {10, 19}, 100, left, right));
    EXPECT_EQ(left, 50);
    EXPECT_EQ(right, 99);
    EXPECT_EQ(SpanOfRange({20, 80}, 100), (PlotSpan{20, 80}));
    EXPECT_EQ(SpanOfRange({7, 7}, 100), (PlotSpan{7, 8}));
    EXPECT_EQ(SpanOfRange({99, 99}, 100), (PlotSpan{98, 99}));
}

TEST(PlotSelection, TheStatusBarNamesSamplesAndTimes) {
    SetDecimalSeparator('.');
    const TimeText g = [](double t) { return FormatG(t) + " sec"; };
    EXPECT_EQ(SelectionText({100, 199}, 0, 0.001, g),
              "Selected 100 .. 199 (100 samples), 0.1 sec .. 0.199 sec (0.1 sec)");
    const TimeText clock = [](double t) { return ClockTime(t, 3); };
    EXPECT_EQ(SelectionText({3, 3}, 3600, 2, clock),
              "Selected 3 .. 3 (1 sample), 1:00:06.000 .. 1:00:06.000 (0:00:02.000)");
}

// Seconds as a clock's time, rounded once at the last decimal, for the
// rulers and readouts of long signals.
TEST(PlotSelection, ClockTimes) {
    const struct {
        double seconds;
        int decimals;
        const char* text;
    } cases[] = {
        {2703.82, 3, "0:45:03.820"}, {59.9996, 3, "0:01:00.000"}, {-61, 0, "-0:01:01"},
        {-0.0001, 3, "0:00:00.000"}, {36000.5, 1, "10:00:00.5"},  {0.25, 2, "0:00:00.25"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClockTime(c.seconds, c.decimals), c.text) << c.seconds;
    EXPECT_TRUE(UsesClockTime("sec", 60));
    EXPECT_TRUE(UsesClockTime("s", 3600));
    EXPECT_FALSE(UsesClockTime("sec", 59.9));
    EXPECT_FALSE(UsesClockTime("ms", 100000));
    // A ruler of a long signal: the decimals its step needs.
    const struct {
        double from;
        double to;
        std::vector<std::string> labels;
    } rulers[] = {
        {0, 3600, {"0:00:00", "0:15:00", "0:30:00", "0:45:00", "1:00:00"}},
        {2703.5, 2703.9, {"0:45:03.5", "0:45:03.6", "0:45:03.7", "0:45:03.8", "0:45:03.9"}},
        {100, 190, {"0:02:00", "0:02:30", "0:03:00"}},
        {0, 4 * 86400, {"0:00:00", "24:00:00", "48:00:00", "72:00:00", "96:00:00"}},
    };
    for (const auto& r : rulers)
        EXPECT_EQ(TickLabels(ChooseClockTicks(r.from, r.to, 5), TTickNotation::tnClock), r.labels)
            << r.from << " " << r.to;
}

// Tracks stacked in the box, and the samples of each in the shared times.
TEST(PlotTracks, RectsAndSpansOfStackedSignals) {
    EXPECT_EQ(TrackRects({0, 0, 300, 200}, 3),
              (std::vector<CanvasRect>{{0, 0, 300, 66}, {0, 66, 300, 132}, {0, 132, 300, 200}}));
    EXPECT_TRUE(TrackRects({0, 0, 300, 200}, 0).empty());
    const struct {
        double from, to, start, interval;
        int count;
        std::optional<PlotSpan> span;
    } cases[] = {
        {0, 1, 0, 0.001, 1001, PlotSpan{0, 1000}},             // the current signal itself
        {0.2, 0.5, 0, 1.0 / 8000, 8000, PlotSpan{1600, 4000}}, // another rate
        {0, 1, 0, 0.001, 100, PlotSpan{0, 99}},                // shorter: up to its end
        {5, 6, 0, 0.001, 100, std::nullopt},                   // wholly later
        {0.0101, 0.0102, 0, 0.01, 100, PlotSpan{1, 2}},        // between two samples
        {0, 1, 0, 0.001, 1, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TrackSpan(c.from, c.to, c.start, c.interval, c.count), c.span) << c.from;
    // A track that lasts half the shared time takes half the width.
    EXPECT_EQ(TrackCurveRect({0, 10, 300, 90}, 0, 1, 0, 0.499), (CanvasRect{0, 10, 150, 90}));
    EXPECT_EQ(TrackCurveRect({0, 10, 300, 90}, 0, 1, 0.5, 2), (CanvasRect{150, 10, 300, 90}));
    EXPECT_EQ(TrackCurveRect({0, 10, 300, 90}, 0, 1, 1, 1), (CanvasRect{298, 10, 300, 90}));
}

} // namespace
