// Wave file throughput on a 60-minute 44.1 kHz 16-bit mono file (318 MB):
// reading it into a block as the signal window's Import does (on one
// pinned core and on all the pool's threads; and into a wave object
// alone), the whole of `tondra-run --import` of it with an empty script,
// and writing a block of that length back, against sox decoding the same
// file to /dev/null, sox copying it into a new wave file, and
// scipy.io.wavfile.read + astype(float64) in a warm process, in the same
// run. The counters report samples per second.
#include "bench/BenchReport.h"
#include "signal/Block.h"
#include "wave/WaveSignal.h"
#include "wave/WaveTransfer.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

constexpr int kRate = 44100;
constexpr int kSamples = 60 * 60 * kRate;

std::string BenchPath(const char* what) {
    return "/tmp/tondra-wave-bench-" + std::to_string(getpid()) + "-" + what + ".wav";
}

// The source file, written once per run: a tone with a slow sweep so that
// no run of samples repeats.
const std::string& SourceFile() {
    static const std::string path = [] {
        const std::string p = BenchPath("source");
        Block block(kSamples);
        double* data = block.Data();
        for (int i = 0; i < kSamples; ++i)
            data[i] = std::sin(i * (0.01 + i * 1e-10)) + 0.001 * (i % 97);
        block.Interval() = 1.0 / kRate;
        if (!SaveWaveFile(block, p))
            std::abort();
        return std::string(p);
    }();
    return path;
}

void Remove(const std::string& path) {
    std::remove(path.c_str());
}

void SetRate(benchmark::State& state) {
    state.counters["samples/s"] = benchmark::Counter(
        static_cast<double>(kSamples * state.iterations()), benchmark::Counter::kIsRate);
}

// Argument: threads (0: all the pool has).
void BM_ImportIntoBlock(benchmark::State& state) {
    const std::string& path = SourceFile();
    const benchreport::Threads threads(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Block block;
        if (!ImportWaveFile(path, block) || block.GetSize() != kSamples)
            state.SkipWithError("import failed");
        benchmark::DoNotOptimize(block.Data());
    }
    SetRate(state);
}

void BM_LoadWave(benchmark::State& state) {
    const std::string& path = SourceFile();
    for (auto _ : state) {
        WaveSignal wave;
        if (!wave.Load(path) || wave.GetCount() != kSamples)
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(wave.Samples());
    }
    SetRate(state);
}

void BM_TondraRunImport(benchmark::State& state) {
    const std::string command =
        TONDRA_BIN_DIR "/tondra-run --import s=" + SourceFile() + " - < /dev/null > /dev/null";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("tondra-run failed");
    SetRate(state);
}

void BM_SoxDecodeToNull(benchmark::State& state) {
    const std::string command = "sox " + SourceFile() + " -t s16 /dev/null";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("sox failed");
    SetRate(state);
}

void BM_SaveBlock(benchmark::State& state) {
    Block block;
    if (!ImportWaveFile(SourceFile(), block))
        state.SkipWithError("import failed");
    const std::string out = BenchPath("saved");
    for (auto _ : state)
        if (!SaveWaveFile(block, out))
            state.SkipWithError("save failed");
    Remove(out);
    SetRate(state);
}

void BM_SoxCopyToWave(benchmark::State& state) {
    const std::string out = BenchPath("sox");
    const std::string command = "sox " + SourceFile() + " " + out;
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("sox failed");
    Remove(out);
    SetRate(state);
}

// Wall-clock time throughout: sox runs in a child process.
BENCHMARK(BM_ImportIntoBlock)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();
BENCHMARK(BM_TondraRunImport)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();
BENCHMARK(BM_LoadWave)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_SoxDecodeToNull)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_SaveBlock)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_SoxCopyToWave)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    const auto ours = benchreport::RunAll(argc, argv);
    const auto scipy = benchreport::NumpyTimes("wave " + SourceFile());
    benchreport::PrintMachine();
    std::printf("Ratios of medians (lower is faster for ours):\n");
    const std::string reference = "wavfile/" + std::to_string(kSamples);
    benchreport::PrintRatio("tondra-run --import / scipy read + astype", ours,
                            "BM_TondraRunImport/iterations:1", scipy, reference);
    benchreport::PrintRatio("Import all threads / scipy read + astype", ours,
                            "BM_ImportIntoBlock/0/iterations:1", scipy, reference);
    benchreport::PrintRatio("Import one core / scipy read + astype", ours,
                            "BM_ImportIntoBlock/1/iterations:1", scipy, reference);
    Remove(SourceFile());
    return 0;
}
