// !LowPass of order 8 on 10^7 samples, causal and zero phase, and !Welch of
// 10^7 samples in segments of 4096, through the library functions as a
// script calls them, on one pinned core and on 8 threads, against
// scipy.signal.sosfilt and sosfiltfilt of butter(8, 1000, fs=44100,
// output='sos') and scipy.signal.welch(x, 44100, nperseg=4096) on one pinned
// core; and !Resample of one hour at 44.1 kHz to 48 kHz against the same
// libsoxr call made directly (soxr_oneshot into a fresh array) on one core.
// Each repetition of a filter or resampling starts from the same input.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>

#include <soxr.h>

#include "bench/BenchReport.h"
#include "script/Session.h"
#include "tests/support/Signals.h"

namespace {

// Runs the library's filter, spectrum and resampling functions inside a TSession and prints how
// their times compare with the references. Each benchmark on a session makes its own, sets the
// function's parameters by name once, and then calls Execute in the loop. The functions find their
// signals through those names, so a signal must be in the DataManager before Execute. main
// collects the times under the benchmarks' names and looks them up again as strings, so a changed
// argument list or iteration count also needs a change there.
constexpr int kSamples = 10000000;

void BM_LowPass(benchmark::State& state) {
    const bool zerophase = state.range(0) != 0;
    const benchreport::Threads threads(static_cast<int>(state.range(1)));
    TSession session;
    std::vector<double> input(kSamples);
    // The fixed seed gives every run of this benchmark the same noise, so causal and zero phase
    // runs, on one thread or eight, filter equal data.
    std::mt19937_64 rng(8);
    std::normal_distribution<double> dist;
    for (double& v : input)
        v = dist(rng);
    // The loop refills the signal through this reference, so it relies on x staying the same block
    // across Execute.
    Block& x = AddSignal(session.DataManager, "x", input, dmTime);
    x.Interval() = 1.0 / 44100;
    TFuncBase& f = *session.FuncManager.FindFunction("LowPass");
    f.SetParam("target", "x");
    f.SetParam("cutoff", "1000");
    f.SetParam("order", "8");
    f.SetParam("zerophase", zerophase ? "1" : "0");
    for (auto _ : state) {
        state.PauseTiming();
        // LowPass has x as its target and so works on its own input; without this copy the second
        // iteration would filter an already filtered signal. The 80 MB copy is kept out of the
        // timing.
        std::memcpy(x.Data(), input.data(), sizeof(double) * input.size());
        state.ResumeTiming();
        if (!f.Execute())
            state.SkipWithError(f.GetMessage().c_str());
        benchmark::ClobberMemory();
    }
}

// The product gives four runs named /zerophase/threads: BM_LowPass/1/8 is zero phase on 8 threads.
BENCHMARK(BM_LowPass)->ArgsProduct({{0, 1}, {1, 8}})->Apply(benchreport::Medians);

void BM_Welch(benchmark::State& state) {
    const benchreport::Threads threads(static_cast<int>(state.range(0)));
    TSession session;
    std::vector<double> input(kSamples);
    std::mt19937_64 rng(9);
    std::normal_distribution<double> dist;
    for (double& v : input)
        v = dist(rng);
    // The result goes to psd and the source is x, so the loop has no input to restore.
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

constexpr int kHour = 44100 * 3600;

// The hour is built on the first call and kept until the program ends, about 1.27 GB shared by
// both resampling benchmarks. Both make that first call outside their timed part.
const std::vector<double>& Recording() {
    static const std::vector<double> samples = [] {
        std::vector<double> v(kHour);
        std::mt19937_64 rng(10);
        std::normal_distribution<double> dist(0, 0.1);
        for (std::size_t i = 0; i < v.size(); ++i)
            v[i] = 0.5 * std::sin(2 * 3.141592653589793 * 440 * static_cast<double>(i) / 44100) +
                   dist(rng);
        return v;
    }();
    return samples;
}

void BM_Resample(benchmark::State& state) {
    const benchreport::Threads threads(1);
    TSession session;
    TFuncBase& f = *session.FuncManager.FindFunction("Resample");
    f.SetParam("target", "x");
    f.SetParam("rate", "48000");
    for (auto _ : state) {
        state.PauseTiming();
        // The result replaces the input under the same name and has another length, 172,800,000
        // samples instead of 158,760,000, so a copy into the old block as in BM_LowPass would not
        // do.
        AddSignal(session.DataManager, "x", Recording(), dmTime).Interval() = 1.0 / 44100;
        state.ResumeTiming();
        if (!f.Execute())
            state.SkipWithError(f.GetMessage().c_str());
        benchmark::ClobberMemory();
    }
}

void BM_SoxrOneshot(benchmark::State& state) {
    const benchreport::Threads threads(1);
    const std::vector<double>& x = Recording();
    // One hour at the output rate: 158,760,000 * 48000 / 44100 is exactly 172,800,000 samples.
    const std::size_t m = 48000 * std::size_t{3600};
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT64_I, SOXR_FLOAT64_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, SOXR_ROLLOFF_NONE);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    for (auto _ : state) {
        // Allocated and freed within the timed iteration. new double[m] leaves the samples
        // uninitialised, so soxr's own writes are the first to touch them.
        const std::unique_ptr<double[]> y(new double[m]);
        std::size_t taken = 0, given = 0;
        soxr_oneshot(44100, 48000, 1, x.data(), x.size(), &taken, y.get(), m, &given, &io, &quality,
                     &runtime);
        // Lets the pointer escape, so that ClobberMemory counts the samples behind it as read and
        // the compiler keeps the writes.
        benchmark::DoNotOptimize(y.get());
        benchmark::ClobberMemory();
    }
}

// A fixed iteration count becomes part of the benchmark's name, hence the "/iterations:1" in
// main's lookup.
BENCHMARK(BM_Resample)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoxrOneshot)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    const auto ours = benchreport::RunAll(argc, argv);
    const auto scipy = benchreport::NumpyTimes("filter");
    benchreport::PrintMachine();
    std::printf("Ratios of medians (lower is faster for ours; goals: zero phase <= 1.0 on one "
                "core, <= 0.5 on 8 threads; Welch <= 0.5 on one core; Resample <= 1.2):\n");
    // Gives keys such as "sosfiltfilt/10000000"; the scipy side must report the same size when
    // kSamples changes.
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
    // Both times come from this program's own run, so ours is passed twice; a ratio of 1.2 means
    // Resample takes 20% longer than the direct call.
    benchreport::PrintRatio("Resample 1 h 44.1->48 kHz / soxr_oneshot", ours,
                            "BM_Resample/iterations:1", ours, "BM_SoxrOneshot/iterations:1");
    return 0;
}
