// Block::Convolve of 10^6 samples with kernels of 101, 1001 and 10001 taps
// on one pinned core and on all the pool's threads, against
// numpy.convolve(x, k, 'same') and scipy.signal.oaconvolve(x, k, 'same') on
// the same sizes; two signals of 10^6 samples each on all threads; and the
// convolution polling a run control as a script run does (the cost of the
// stop checks). Convolve works in place, so each iteration first restores
// the input with a memcpy (included).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchReport.h"
#include "platform/RunControl.h"
#include "platform/ThreadPool.h"
#include "signal/Block.h"

namespace {

constexpr int kSamples = 1000000;

void Randomize(Block& b, unsigned seed) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> dist(-1, 1);
    for (int i = 0; i < b.GetSize(); ++i)
        b.At(i) = dist(rng);
}

// Arguments: taps, threads (0: all the pool has).
void Convolve(benchmark::State& state, TRunControl* control) {
    const int taps = static_cast<int>(state.range(0));
    const benchreport::Threads threads(static_cast<int>(state.range(1)));
    Block input(kSamples), x(kSamples), kernel(taps);
    Randomize(input, 1);
    Randomize(kernel, 2);
    for (auto _ : state) {
        std::memcpy(x.Data(), input.Data(), sizeof(double) * kSamples);
        x.Convolve(kernel, control);
        benchmark::ClobberMemory();
    }
    state.counters["terms/s"] = benchmark::Counter(static_cast<double>(kSamples) * taps,
                                                   benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Convolve(benchmark::State& state) {
    Convolve(state, nullptr);
}

void BM_ConvolvePolled(benchmark::State& state) {
    TRunControl control;
    Convolve(state, &control);
}

BENCHMARK(BM_Convolve)->ArgsProduct({{101, 1001, 10001}, {1, 0}})->Apply(benchreport::Medians);
BENCHMARK(BM_ConvolvePolled)->ArgsProduct({{1001}, {1, 0}})->Apply(benchreport::Medians);
// Two long signals: 7.5 * 10^11 multiply-adds.
BENCHMARK(BM_Convolve)
    ->Args({kSamples, 0})
    ->Iterations(1)
    ->Apply(benchreport::Medians)
    ->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    const auto ours = benchreport::RunAll(argc, argv);
    const auto numpy = benchreport::NumpyTimes("convolve");
    benchreport::PrintMachine();
    std::printf("Ratios of medians (lower is faster for ours):\n");
    for (const char* taps : {"101", "1001", "10001"}) {
        const std::string k = taps;
        for (const char* threads : {"1", "0"}) {
            const std::string which = std::string(threads) == "1" ? "one core" : "all threads";
            const std::string name = "BM_Convolve/" + k + "/" + threads;
            benchreport::PrintRatio(("Convolve " + which + " / numpy.convolve, K=" + k).c_str(),
                                    ours, name, numpy, "convolve/" + k);
            benchreport::PrintRatio(("Convolve " + which + " / scipy oaconvolve, K=" + k).c_str(),
                                    ours, name, numpy, "oaconvolve/" + k);
        }
        benchreport::PrintRatio(("Convolve one core / all threads, K=" + k).c_str(), ours,
                                "BM_Convolve/" + k + "/1", ours, "BM_Convolve/" + k + "/0");
    }
    for (const char* threads : {"1", "0"})
        benchreport::PrintRatio(
            (std::string("Convolve polled / unpolled, K=1001, threads ") + threads).c_str(), ours,
            std::string("BM_ConvolvePolled/1001/") + threads, ours,
            std::string("BM_Convolve/1001/") + threads);
    const auto longest = ours.find("BM_Convolve/1000000/0/iterations:1");
    if (longest != ours.end())
        std::printf("Convolve N = K = 1e6, all threads: %.3g s (goal: %.3g s on this machine)\n",
                    longest->second, 10.0 * 15.0 / ThreadCount());
    return 0;
}
