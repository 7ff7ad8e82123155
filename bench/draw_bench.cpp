// Cost of drawing a long signal: a full Block::Draw of 10^7 samples into a
// 1000-pixel-wide plot against the reference of one MinMax pass over the
// same samples (the drawing should cost at most twice as much), and moving
// the marker (two XOR crosses, whatever the length). Then the signal
// window's repaint of 10^8 samples with the min/max summary built: at the
// full view and at 10 zoom levels (each a quarter of the one before), each
// against one MinMax pass over the samples in view (goal at full view:
// below 0.05), the summary's build against one pass over all, and its
// memory against the signal's (goal: below 5 %). The canvas discards what
// it is given, so only the drawing's own work is measured.
#include "signal/Block.h"
#include "signal/PlotDraw.h"
#include "signal/PlotGeometry.h"
#include "signal/PlotSeries.h"

#include "bench/BenchReport.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr int kSamples = 10000000;
constexpr int kLongSamples = 100000000;
constexpr int kZoomLevels = 10;
const CanvasRect kPlot{0, 0, 1000, 400};

class NullCanvas : public ICanvas {
public:
    long calls = 0;
    void SetBrushColor(CanvasColor) override {}
    void SetPenColor(CanvasColor) override {}
    void SetPenStyle(PenStyle) override {}
    void SetPenMode(PenMode mode) override { m_Mode = mode; }
    PenMode GetPenMode() const override { return m_Mode; }
    void FillRect(int, int, int, int) override { ++calls; }
    void FrameRect(int, int, int, int) override { ++calls; }
    void MoveTo(int, int) override {}
    void LineTo(int, int) override { ++calls; }
    void Ellipse(int, int, int, int) override { ++calls; }
    void TextOut(int, int, const std::string&) override { ++calls; }
    int TextHeight(const std::string&) const override { return 13; }

private:
    PenMode m_Mode = PenMode::pmCopy;
};

const Block& LongSignal() {
    static Block* b = [] {
        auto* block = new Block(kSamples);
        for (int k = 0; k < kSamples; ++k)
            block->At(k) = std::sin(k * 0.001) + 0.25 * std::sin(k * 0.37);
        return block;
    }();
    return *b;
}

const Block& LongRecording() {
    static Block* b = [] {
        auto* block = new Block(kLongSamples);
        double* x = block->Data();
        for (int k = 0; k < kLongSamples; ++k)
            x[k] = std::sin(k * 0.001) + 0.25 * std::sin(k * 0.37);
        return block;
    }();
    return *b;
}

TPlotSeries& LongSeries() {
    static TPlotSeries* series = [] {
        auto* s = new TPlotSeries;
        s->Use(LongRecording(), TPlotKind::pkSamples);
        s->Summary();
        return s;
    }();
    return *series;
}

// Zoom level z shows a quarter of level z - 1, centred.
PlotSpan ZoomedSpan(int level) {
    const long long steps = (kLongSamples - 1LL) >> (2 * level);
    const long long first = (kLongSamples - 1LL - steps) / 2;
    return {static_cast<int>(first), static_cast<int>(first + steps)};
}

void BM_MinMaxPass(benchmark::State& state) {
    const Block& b = LongSignal();
    for (auto _ : state)
        benchmark::DoNotOptimize(b.MinMax(0, -1));
}
BENCHMARK(BM_MinMaxPass)->Apply(benchreport::Medians);

void BM_FullDraw(benchmark::State& state) {
    const Block& b = LongSignal();
    NullCanvas canvas;
    for (auto _ : state) {
        const PlotRange r = AutoRange(b);
        b.Draw(canvas, {0, 0, 1000, 400}, r.low, r.high, 10, 10);
    }
    benchmark::DoNotOptimize(canvas.calls);
}
BENCHMARK(BM_FullDraw)->Apply(benchreport::Medians);

// The curve alone, with the range given: one MinMax pass in columns.
void BM_DrawGivenRange(benchmark::State& state) {
    const Block& b = LongSignal();
    NullCanvas canvas;
    for (auto _ : state)
        b.Draw(canvas, {0, 0, 1000, 400}, -1.25, 1.25, 10, 10);
    benchmark::DoNotOptimize(canvas.calls);
}
BENCHMARK(BM_DrawGivenRange)->Apply(benchreport::Medians);

void BM_MoveMarker(benchmark::State& state) {
    const Block& b = LongSignal();
    NullCanvas canvas;
    const PlotRange r = AutoRange(b);
    int index = 0;
    PlotPoint old = MarkerPosition(b, index, {0, 0, 1000, 400}, 17, r);
    for (auto _ : state) {
        index = (index + 7919) % kSamples;
        DrawCross(canvas, old.x, old.y);
        old = MarkerPosition(b, index, {0, 0, 1000, 400}, 17, r);
        DrawCross(canvas, old.x, old.y);
    }
    benchmark::DoNotOptimize(canvas.calls);
}
BENCHMARK(BM_MoveMarker)->Apply(benchreport::Medians);

void BM_MinMaxVisible(benchmark::State& state) {
    const Block& b = LongRecording();
    const PlotSpan span = ZoomedSpan(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(b.MinMax(span.first, span.last));
}
BENCHMARK(BM_MinMaxVisible)->DenseRange(0, kZoomLevels)->Apply(benchreport::Medians);

// The window's repaint: the range from the summary, the curve through it.
void BM_SummaryRepaint(benchmark::State& state) {
    TPlotSeries& series = LongSeries();
    const PlotSpan span = ZoomedSpan(static_cast<int>(state.range(0)));
    NullCanvas canvas;
    for (auto _ : state) {
        const PlotRange r = series.Range();
        DrawPlot(canvas, kPlot, r, 10, 10, series.Values(), span, &series.Summary());
    }
    benchmark::DoNotOptimize(canvas.calls);
}
BENCHMARK(BM_SummaryRepaint)->DenseRange(0, kZoomLevels)->Apply(benchreport::Medians);

void BM_SummaryBuild(benchmark::State& state) {
    const Block& b = LongRecording();
    for (auto _ : state) {
        const TMinMaxSummary summary(b.Data(), b.GetSize());
        benchmark::DoNotOptimize(summary.Count());
    }
}
BENCHMARK(BM_SummaryBuild)->Apply(benchreport::Medians);

} // namespace

int main(int argc, char** argv) {
    using benchreport::PrintRatio;
    const auto times = benchreport::RunAll(argc, argv);
    std::printf("\nRatios of medians to one MinMax pass over 10^7 samples (target: full "
                "repaint <= 2):\n");
    PrintRatio("full repaint (AutoRange + Draw), 1000 px", times, "BM_FullDraw", times,
               "BM_MinMaxPass");
    PrintRatio("Draw with a given range, 1000 px", times, "BM_DrawGivenRange", times,
               "BM_MinMaxPass");
    PrintRatio("moving the marker (two XOR crosses)", times, "BM_MoveMarker", times,
               "BM_MinMaxPass");

    std::printf("\nRepaint of 10^8 samples into 1000 px with the summary built, to one MinMax "
                "pass over the samples in view (target at full view: < 0.05):\n");
    for (int level = 0; level <= kZoomLevels; ++level) {
        const PlotSpan span = ZoomedSpan(level);
        const std::string arg = "/" + std::to_string(level);
        const std::string label =
            "zoom " + std::to_string(level) + ", " + std::to_string(span.Steps() + 1) + " samples";
        PrintRatio(label.c_str(), times, "BM_SummaryRepaint" + arg, times,
                   "BM_MinMaxVisible" + arg);
    }
    PrintRatio("building the summary, to one pass over all", times, "BM_SummaryBuild", times,
               "BM_MinMaxVisible/0");
    const double share = static_cast<double>(LongSeries().Summary().Bytes()) /
                         (static_cast<double>(kLongSamples) * sizeof(double));
    std::printf("summary memory: %zu bytes, %.2f %% of the signal's (target: < 5 %%)\n",
                LongSeries().Summary().Bytes(), 100 * share);
    return 0;
}
