// Cost of drawing a long signal: a full Block::Draw of 10^7 samples into a
// 1000-pixel-wide plot against the reference of one MinMax pass over the
// same samples (the drawing should cost at most twice as much), and moving
// the marker (two XOR crosses, whatever the length). The canvas discards
// what it is given, so only the drawing's own work is measured.
#include "signal/Block.h"
#include "signal/PlotDraw.h"
#include "signal/PlotGeometry.h"

#include "bench/BenchReport.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

namespace {

constexpr int kSamples = 10000000;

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
    return 0;
}
