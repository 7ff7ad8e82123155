// Block::Convolve of 10^6 samples with kernels of 101 and 1001 taps against
// numpy.convolve(x, k, 'same') on the same sizes, and the same convolution
// polling a run control as a script run does (the cost of the stop checks).
// Convolve works in place, so each iteration first restores the input with
// a memcpy (included).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "bench/BenchReport.h"
#include "platform/RunControl.h"
#include "signal/Block.h"

namespace {

constexpr int kSamples = 1000000;

void Randomize(Block& b, unsigned seed) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> dist(-1, 1);
    for (int i = 0; i < b.GetSize(); ++i)
        b.At(i) = dist(rng);
}

void Convolve(benchmark::State& state, TRunControl* control) {
    const int taps = static_cast<int>(state.range(0));
    Block input(kSamples), x(kSamples), kernel(taps);
    Randomize(input, 1);
    Randomize(kernel, 2);
    for (auto _ : state) {
        std::memcpy(x.Data(), input.Data(), sizeof(double) * kSamples);
        x.Convolve(kernel, control);
        benchmark::ClobberMemory();
    }
}

void BM_Convolve(benchmark::State& state) {
    Convolve(state, nullptr);
}

void BM_ConvolvePolled(benchmark::State& state) {
    TRunControl control;
    Convolve(state, &control);
}

BENCHMARK(BM_Convolve)->Arg(101)->Arg(1001)->Apply(benchreport::Medians);
BENCHMARK(BM_ConvolvePolled)->Arg(101)->Arg(1001)->Apply(benchreport::Medians);

} // namespace

int main(int argc, char** argv) {
    const auto ours = benchreport::RunAll(argc, argv);
    const auto numpy = benchreport::NumpyTimes("convolve");
    std::printf("\nRatios of medians (lower is faster for ours):\n");
    for (const char* taps : {"101", "1001"}) {
        const std::string k = taps;
        benchreport::PrintRatio(("Convolve / numpy.convolve same, N=1e6 K=" + k).c_str(), ours,
                                "BM_Convolve/" + k, numpy, "convolve/" + k);
        benchreport::PrintRatio(("Convolve polled / unpolled, K=" + k).c_str(), ours,
                                "BM_ConvolvePolled/" + k, ours, "BM_Convolve/" + k);
    }
    return 0;
}
