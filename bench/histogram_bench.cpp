// Block::Histogram of 10^7 samples into 100 bins (layout from the data as
// the Histogram function makes it) against numpy.histogram(x, bins=100).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>

#include "bench/BenchReport.h"
#include "signal/Block.h"

namespace {

void BM_Histogram(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Block x(n);
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> dist(-1, 1);
    for (int i = 0; i < n; ++i)
        x.At(i) = dist(rng);
    const BlockExtremes e = x.MinMax(0, -1);
    Block bins(100);
    for (auto _ : state) {
        bins.Fill(0, 0, -1);
        bins.Start() = e.dMin;
        bins.Interval() = (e.dMax - e.dMin) / (bins.GetSize() - 1);
        x.Histogram(bins, 0, -1);
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_Histogram)->Arg(10000000)->Apply(benchreport::Medians);

} // namespace

int main(int argc, char** argv) {
    const auto ours = benchreport::RunAll(argc, argv);
    const auto numpy = benchreport::NumpyTimes("histogram");
    std::printf("\nRatio of medians (lower is faster for ours):\n");
    benchreport::PrintRatio("Histogram / numpy.histogram, 1e7 samples, 100 bins", ours,
                            "BM_Histogram/10000000", numpy, "histogram/10000000");
    return 0;
}
