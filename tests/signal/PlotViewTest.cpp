// What the plot adds around Block::Draw's picture, without a window: the
// rulers' tick choice, zoom and pan of the abscissa, the min/max summary,
// the magnitude views of a spectrum and the drawing of a zoomed span.
#include "signal/PlotView.h"
#include "platform/Numbers.h"
#include "signal/Block.h"
#include "signal/MinMaxSummary.h"
#include "signal/PlotDraw.h"
#include "signal/PlotSeries.h"
#include "signal/PlotTicks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tests/support/RecordingCanvas.h"
#include "tests/support/Signals.h"

namespace {

TEST(PlotTicks, OneTwoFiveSteps) {
    struct Case {
        double from, to;
        int maxCount;
        double step;
        std::vector<double> values;
    } cases[] = {
        {0, 10, 11, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {0, 10, 10, 2, {0, 2, 4, 6, 8, 10}},
        {0, 10, 5, 5, {0, 5, 10}},
        {0, 10, 4, 5, {0, 5, 10}},
        {0, 10, 2, 10, {0, 10}},
        {0, 10, 1, 20, {0}},
        {10, 0, 4, 5, {0, 5, 10}},
        {-1, 1, 5, 0.5, {-1, -0.5, 0, 0.5, 1}},
        {-7.3, -1.2, 4, 2, {-6, -4, -2}},
        {-0.35, 0.25, 6, 0.1, {-0.3, -0.2, -0.1, 0, 0.1, 0.2}},
        {-0.35, 0.25, 3, 0.2, {-0.2, 0, 0.2}},
        // One second of 44.1 kHz in samples' times: 0 .. 1 - 1/44100.
        {0, 1 - 1.0 / 44100, 10, 0.1, {0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9}},
        // Three samples at 1/44100: tens of microseconds.
        {0, 2.0 / 44100, 5, 1e-5, {0, 1e-5, 2e-5, 3e-5, 4e-5}},
        {1e300, 5e300, 3, 2e300, {2e300, 4e300}},
        {-1.5e308, 1.5e308, 3, 1e308, {-1e308, 0, 1e308}},
        {3600, 3601, 3, 0.5, {3600, 3600.5, 3601}},
        {0.3, 0.3, 5, 0, {}},
        {0, std::numeric_limits<double>::infinity(), 5, 0, {}},
        {std::nan(""), 1, 5, 0, {}},
        {0, 1, 0, 0, {}},
    };
    for (const Case& k : cases) {
        const PlotTicks t = ChooseTicks(k.from, k.to, k.maxCount);
        EXPECT_EQ(k.step, t.step) << k.from << " .. " << k.to << " in " << k.maxCount;
        ASSERT_EQ(k.values.size(), t.values.size()) << k.from << " .. " << k.to;
        for (std::size_t i = 0; i < k.values.size(); ++i)
            EXPECT_DOUBLE_EQ(k.values[i], t.values[i]) << k.from << " .. " << k.to;
    }
    // Each tick is computed from its index: 0.3 is 0.3, not 0.1 + 0.1 + 0.1.
    EXPECT_EQ(0.3, ChooseTicks(0, 1, 11).values[3]);
}

// One notation per ruler, decimals (or mantissa digits) from the step, the
// decimal separator of the locale, no "-0".
TEST(PlotTicks, LabelsTellTicksApartWithTheFewestDigits) {
    using N = TTickNotation;
    struct Case {
        double from, to;
        int maxCount;
        N notation;
        std::vector<std::string> labels;
    } cases[] = {
        {0, 1, 6, N::tnFixed, {"0.0", "0.2", "0.4", "0.6", "0.8", "1.0"}},
        {0, 4000, 5, N::tnFixed, {"0", "1000", "2000", "3000", "4000"}},
        {0, 4000, 5, N::tnExponent, {"0", "1E3", "2E3", "3E3", "4E3"}},
        {0, 4000, 5, N::tnAuto, {"0", "1000", "2000", "3000", "4000"}},
        {-0.35, 0.25, 3, N::tnFixed, {"-0.2", "0.0", "0.2"}},
        {0, 4e-5, 5, N::tnAuto, {"0", "1E-5", "2E-5", "3E-5", "4E-5"}},
        {0, 4e-5, 5, N::tnFixed, {"0.00000", "0.00001", "0.00002", "0.00003", "0.00004"}},
        {3600, 3601, 3, N::tnAuto, {"3600.0", "3600.5", "3601.0"}},
        {1e6, 1e6 + 1, 3, N::tnExponent, {"1.0000000E6", "1.0000005E6", "1.0000010E6"}},
        // Fixed notation would take hundreds of digits: scientific instead.
        {1e300, 5e300, 3, N::tnFixed, {"2E300", "4E300"}},
    };
    for (const Case& k : cases) {
        const std::vector<std::string> labels =
            TickLabels(ChooseTicks(k.from, k.to, k.maxCount), k.notation);
        EXPECT_EQ(k.labels, labels) << k.from << " .. " << k.to;
    }
    SetDecimalSeparator(',');
    EXPECT_EQ((std::vector<std::string>{"0,0", "0,5", "1,0"}),
              TickLabels(ChooseTicks(0, 1, 3), N::tnFixed));
    SetDecimalSeparator('.');
    // A reading with the digits of a step: 440 Hz bins of 0.1 Hz, a value
    // at a hundredth of a ruler's step of 0.2.
    EXPECT_EQ("440.0", StepLabel(440.0000001, 0.1, N::tnFixed));
    EXPECT_EQ("0.123", StepLabel(0.123456789012345, 0.002, N::tnAuto));
    EXPECT_EQ("0", StepLabel(-1e-20, 0.5, N::tnFixed).substr(0, 1));
    EXPECT_EQ(FloatToStr(0.1), StepLabel(0.1, 0, N::tnAuto));
}

TEST(PlotView, ZoomKeepsTheSampleUnderThePointer) {
    const int count = 1001;
    const PlotSpan full{0, 1000};
    // Around the middle: 500 stays in the middle.
    EXPECT_EQ((PlotSpan{250, 750}), ZoomSpan(full, count, 500, 1000, 2));
    // Around the left edge and the right edge.
    EXPECT_EQ((PlotSpan{0, 100}), ZoomSpan(full, count, 0, 1000, 10));
    EXPECT_EQ((PlotSpan{900, 1000}), ZoomSpan(full, count, 1000, 1000, 10));
    // Around a point at a quarter: sample 250 stays at a quarter.
    const PlotSpan z = ZoomSpan(full, count, 250, 1000, 4);
    EXPECT_EQ((PlotSpan{188, 438}), z);
    EXPECT_NEAR(250, SamplePosition(z, 250, 1000), 1);
    // Out again gives back the full view; never beyond it, never below one
    // step.
    EXPECT_EQ(full, ZoomSpan(ZoomSpan(full, count, 500, 1000, 2), count, 500, 1000, 0.5));
    EXPECT_EQ(full, ZoomSpan(full, count, 300, 1000, 0.01));
    EXPECT_EQ(full, ZoomSpan({254, 664}, count, 10, 1000, 0.001));
    EXPECT_EQ((PlotSpan{500, 501}), ZoomSpan(full, count, 500, 1000, 1e9));
    EXPECT_EQ(full, ZoomSpan(full, count, 500, 1000, std::nan("")));
    // A long recording zooms to single samples at its far end.
    const int hour = 158760000;
    PlotSpan v{0, hour - 1};
    for (int i = 0; i < 40; ++i)
        v = ZoomSpan(v, hour, 1000, 1000, 2);
    EXPECT_EQ((PlotSpan{hour - 2, hour - 1}), v);
}

TEST(PlotView, PanAndSelect) {
    const int count = 1001;
    const PlotSpan v{100, 200};
    EXPECT_EQ((PlotSpan{110, 210}), PanSpan(v, count, 100, 1000));
    EXPECT_EQ((PlotSpan{90, 190}), PanSpan(v, count, -100, 1000));
    // Less than a sample still moves by one.
    EXPECT_EQ((PlotSpan{101, 201}), PanSpan(v, count, 1, 1000));
    EXPECT_EQ(v, PanSpan(v, count, 0, 1000));
    // Stops at the ends, keeping the width.
    EXPECT_EQ((PlotSpan{0, 100}), PanSpan(v, count, -1e6, 1000));
    EXPECT_EQ((PlotSpan{900, 1000}), PanSpan(v, count, 1e12, 1000));

    EXPECT_EQ((PlotSpan{120, 150}), SelectSpan(v, count, 200, 500, 1000));
    EXPECT_EQ((PlotSpan{120, 150}), SelectSpan(v, count, 500, 200, 1000));
    // A click without a drag still gives a span of one step; a drag past
    // the box stops at its edges.
    EXPECT_EQ((PlotSpan{150, 151}), SelectSpan(v, count, 500, 500, 1000));
    EXPECT_EQ((PlotSpan{100, 200}), SelectSpan(v, count, -50, 5000, 1000));
    // A span that no longer fits the signal is moved and cut.
    EXPECT_EQ((PlotSpan{0, 9}), ClampSpan({500, 900}, 10));
    EXPECT_EQ((PlotSpan{7, 9}), ClampSpan({8, 10}, 10));
    EXPECT_EQ((PlotSpan{0, 1}), ClampSpan({5, 5}, 2));
}

// Every range of a summary gives what a scan gives, for sizes around the
// block and level boundaries.
TEST(MinMaxSummary, ExtremesEqualAScan) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> value(-1e3, 1e3);
    for (int n : {1, 63, 64, 65, 1000, 64 * 8 * 8 + 17, 100000}) {
        std::vector<double> v(static_cast<std::size_t>(n));
        for (double& x : v)
            x = value(random);
        const TMinMaxSummary summary(v.data(), n);
        std::uniform_int_distribution<int> index(0, n - 1);
        for (int trial = 0; trial < 300; ++trial) {
            int a = index(random), b = index(random);
            if (trial < 3)
                a = 0, b = n - 1;
            if (a > b)
                std::swap(a, b);
            double sMin, sMax, dMin, dMax;
            SampleExtremes(v.data() + a, b - a + 1, sMin, sMax);
            summary.Extremes(a, b, dMin, dMax);
            ASSERT_EQ(sMin, dMin) << n << ": " << a << " .. " << b;
            ASSERT_EQ(sMax, dMax) << n << ": " << a << " .. " << b;
        }
        if (n >= 1000) {
            EXPECT_LT(summary.Bytes(), 0.05 * n * sizeof(double)) << n;
        }
    }
}

TEST(MinMaxSummary, FiniteExtremesLeaveOutInfinitiesAndNan) {
    std::vector<double> v(1000, 1.0);
    v[3] = std::numeric_limits<double>::infinity();
    v[500] = std::nan("");
    v[0] = std::nan("");
    v[900] = -4;
    double dMin, dMax;
    ASSERT_TRUE(TMinMaxSummary(v.data(), 1000).FiniteExtremes(dMin, dMax));
    EXPECT_EQ(-4, dMin);
    EXPECT_EQ(1, dMax);
    const std::vector<double> none{std::nan(""), -HUGE_VAL};
    EXPECT_FALSE(TMinMaxSummary(none.data(), 2).FiniteExtremes(dMin, dMax));
}

// The spectrum of 8 samples [re0, re1, re2, re3, nyquist, im1, im2, im3].
TEST(PlotSeries, MagnitudeViewsOfASplitSpectrum) {
    Block b;
    Assign(b, {-2, 3, 0, 0, -0.5, 4, 0, 1e-3});
    b.Domain() = dmComp;
    b.Interval() = 8;
    b.SetUnit("Hz");
    const std::vector<double> m = SpectrumMagnitudes(b, false);
    EXPECT_EQ((std::vector<double>{2, 5, 0, 1e-3, 0.5}), m);
    const std::vector<double> db = SpectrumMagnitudes(b, true);
    EXPECT_DOUBLE_EQ(20 * std::log10(2.0), db[0]);
    EXPECT_DOUBLE_EQ(-60, db[3]);
    EXPECT_EQ(-HUGE_VAL, db[2]);

    TPlotSeries series;
    series.Use(b, TPlotKind::pkMagnitude);
    EXPECT_EQ(5, series.Count());
    EXPECT_EQ(24, series.Abscissa(3));
    // AutoRange's rule: an empty bin puts zero inside.
    EXPECT_EQ((PlotRange{-5, 5}), series.Range());
    EXPECT_EQ((PlotRange{-1e-3, 1e-3}), series.Range({2, 3}));
    EXPECT_EQ((PlotRange{0, 5}), series.Range({0, 1}));
    series.Use(b, TPlotKind::pkMagnitudeDb);
    // Minus infinity for the empty bin is left out of the range.
    EXPECT_DOUBLE_EQ(-60, series.Range().low);
    series.Use(b, TPlotKind::pkSamples);
    EXPECT_EQ(8, series.Count());
    EXPECT_EQ(b.Data(), series.Values());

    EXPECT_FALSE(PlotKindApplies(Block(8), TPlotKind::pkMagnitude));
    EXPECT_TRUE(PlotKindApplies(Block(8), TPlotKind::pkSamples));
}

// The series notices a new size or new samples, and Reset forgets the
// summary of samples changed in place.
TEST(PlotSeries, RebuildsWhenTheSignalChanges) {
    Block b;
    Assign(b, {1, 2, 3});
    TPlotSeries series;
    series.Use(b, TPlotKind::pkSamples);
    EXPECT_EQ((PlotRange{0, 3}), series.Range());
    b.At(1) = -7;
    series.Reset();
    series.Use(b, TPlotKind::pkSamples);
    EXPECT_EQ((PlotRange{-7, 7}), series.Range());
    Assign(b, {1, 2, 3, 4, 5});
    series.Use(b, TPlotKind::pkSamples);
    EXPECT_EQ(5, series.Count());
    EXPECT_EQ((PlotRange{0, 5}), series.Range());
}

std::vector<CanvasOp> Curve(const std::vector<double>& v, PlotSpan span,
                            const TMinMaxSummary* summary, PlotRange range = {-1, 1}) {
    RecordingCanvas canvas;
    DrawPlot(canvas, {0, 0, 300, 200}, range, 10, 10, v.data(), span, summary);
    std::vector<CanvasOp> curve = canvas.Lines(kBlack);
    for (const CanvasOp& e : canvas.Only(CanvasOp::kEllipse))
        curve.push_back(e);
    return curve;
}

bool SameRects(const std::vector<CanvasOp>& a, const std::vector<CanvasOp>& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!(a[i].rect == b[i].rect) || a[i].kind != b[i].kind)
            return false;
    return true;
}

TEST(PlotDraw, ZoomedSpansFollowTheFullViewsRules) {
    std::vector<double> v(100000);
    for (std::size_t k = 0; k < v.size(); ++k)
        v[k] = std::sin(static_cast<double>(k) * 0.001) * 0.9;
    const TMinMaxSummary summary(v.data(), static_cast<int>(v.size()));
    // The summary gives the picture of the scan, at the full view and
    // zoomed.
    for (PlotSpan span : {PlotSpan{0, 99999}, PlotSpan{12345, 67890}, PlotSpan{500, 1800}})
        EXPECT_TRUE(SameRects(Curve(v, span, nullptr), Curve(v, span, &summary)))
            << span.first << " .. " << span.last;

    // A zoomed span is drawn as the full plot of the visible samples.
    const std::vector<double> part(v.begin() + 12345, v.begin() + 67891);
    EXPECT_TRUE(SameRects(Curve(part, {0, 55545}, nullptr), Curve(v, {12345, 67890}, &summary)));

    // Few samples in view: points with circles, at 100 pixels per step.
    const std::vector<CanvasOp> few = Curve(v, {40000, 40003}, &summary, {-1, 1});
    ASSERT_EQ(7u, few.size());
    EXPECT_EQ(0, few[0].rect.left);
    EXPECT_EQ(300, few[2].rect.right);
    EXPECT_EQ(CanvasOp::kEllipse, few[3].kind);
}

} // namespace
