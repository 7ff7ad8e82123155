// Block::Histogram of 10^7 samples into 100 bins (layout from the data as
// the Histogram function makes it) on one pinned core and on all the pool's
// threads, against numpy.histogram(x, bins=100).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>

#include "bench/BenchReport.h"
#include "signal/Block.h"

namespace {

// Times Histogram on uniform random samples, and main then sets its medians against numpy's and
// the all-thread run against the one-core run. The samples and their extremes are made before the
// timed loop, so neither costs time in the result, and the fixed seed gives both thread settings
// the same data.
void BM_Histogram(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const benchreport::Threads threads(static_cast<int>(state.range(1)));
    Block x(n);
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> dist(-1, 1);
    for (int i = 0; i < n; ++i)
        x.At(i) = dist(rng);
    const BlockExtremes e = x.MinMax(0, -1);
    Block bins(100);
    for (auto _ : state) {
        // The same block serves every iteration, so counts and layout are set anew before each
        // call.
        bins.Fill(0, 0, -1);
        bins.Start() = e.dMin;
        // Dividing by 99, not 100, puts the last bin's position on the maximum: start + 99 *
        // interval = dMax.
        bins.Interval() = (e.dMax - e.dMin) / (bins.GetSize() - 1);
        x.Histogram(bins, 0, -1);
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_Histogram)->ArgsProduct({{10000000}, {1, 0}})->Apply(benchreport::Medians);

} // namespace

int main(int argc, char** argv) {
    const auto ours = benchreport::RunAll(argc, argv);
    const auto numpy = benchreport::NumpyTimes("histogram");
    benchreport::PrintMachine();
    std::printf("Ratios of medians (lower is faster for ours):\n");
    // The names must match the registered arguments, samples then threads.
    benchreport::PrintRatio("Histogram one core / numpy.histogram, 1e7, 100 bins", ours,
                            "BM_Histogram/10000000/1", numpy, "histogram/10000000");
    benchreport::PrintRatio("Histogram all threads / numpy.histogram", ours,
                            "BM_Histogram/10000000/0", numpy, "histogram/10000000");
    benchreport::PrintRatio("Histogram all threads / one core", ours, "BM_Histogram/10000000/0",
                            ours, "BM_Histogram/10000000/1");
    return 0;
}
