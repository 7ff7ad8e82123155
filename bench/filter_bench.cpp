// !LowPass of order 8 on 10^7 samples, causal and zero phase, and !Welch of
// 10^7 samples in segments of 4096, through the library functions as a
// script calls them, on one pinned core and on 8 threads, against
// scipy.signal.sosfilt and sosfiltfilt of butter(8, 1000, fs=44100,
// output='sos') and scipy.signal.welch(x, 44100, nperseg=4096) on one pinned
// core. Each repetition of a filter starts from the same input.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>

#include "bench/BenchReport.h"
#include "script/Session.h"
#include "tests/support/Signals.h"

namespace {

constexpr int kSamples = 10000000;

void BM_LowPass(benchmark::State& state) {
    const bool zerophase = state.range(0) != 0;
    const benchreport::Threads threads(static_cast<int>(state.range(1)));
    TSession session;
    std::vector<double> input(kSamples);
    std::mt19937_64 rng(8);
    std::normal_distribution<double> dist;
    for (double& v : input)
        v = dist(rng);
    Block& x = AddSignal(session.DataManager, "x", input, dmTime);
    x.Interval() = 1.0 / 44100;
    TFuncBase& f = *session.FuncManager.FindFunction("LowPass");
    f.SetParam("target", "x");
    f.SetParam("cutoff", "1000");
    f.SetParam("order", "8");
    f.SetParam("zerophase", zerophase ? "1" : "0");
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(x.Data(), input.data(), sizeof(double) * input.size());
        state.ResumeTiming();
        if (!f.Execute())
            state.SkipWithError(f.GetMessage().c_str());
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_LowPass)->ArgsProduct({{0, 1}, {1, 8}})->Apply(benchreport::Medians);

void BM_Welch(benchmark::State& state) {
    const benchreport::Threads threads(static_cast<int>(state.range(0)));
    TSession session;
    std::vector<double> input(kSamples);
    std::mt19937_64 rng(9);
    std::normal_distribution<double> dist;
    for (double& v : input)
        v = dist(rng);
    AddSignal(session.DataManager, "x", input, dmTime).Interval() = 1.0 / 44100;
    TFuncBase& f = *session.FuncManager.FindFunction("Welch");
    f.SetParam("target", "psd");
    f.SetParam("source", "x");
    f.SetParam("segment", "4096");
    for (auto _ : state) {
        if (!f.Execute())
            state.SkipWithError(f.GetMessage().c_str());
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_Welch)->Arg(1)->Arg(8)->Apply(benchreport::Medians);

} // namespace

int main(int argc, char** argv) {
    const auto ours = benchreport::RunAll(argc, argv);
    const auto scipy = benchreport::NumpyTimes("filter");
    benchreport::PrintMachine();
    std::printf("Ratios of medians (lower is faster for ours; goals: zero phase <= 1.0 on one "
                "core, <= 0.5 on 8 threads; Welch <= 0.5 on one core):\n");
    const std::string n = std::to_string(kSamples);
    benchreport::PrintRatio("LowPass 8 zerophase one core / sosfiltfilt", ours, "BM_LowPass/1/1",
                            scipy, "sosfiltfilt/" + n);
    benchreport::PrintRatio("LowPass 8 zerophase 8 threads / sosfiltfilt", ours, "BM_LowPass/1/8",
                            scipy, "sosfiltfilt/" + n);
    benchreport::PrintRatio("LowPass 8 causal one core / sosfilt", ours, "BM_LowPass/0/1", scipy,
                            "sosfilt/" + n);
    benchreport::PrintRatio("LowPass 8 causal 8 threads / sosfilt", ours, "BM_LowPass/0/8", scipy,
                            "sosfilt/" + n);
    benchreport::PrintRatio("Welch 4096 one core / scipy welch", ours, "BM_Welch/1", scipy,
                            "welch/" + n);
    benchreport::PrintRatio("Welch 4096 8 threads / scipy welch", ours, "BM_Welch/8", scipy,
                            "welch/" + n);
    return 0;
}
