// Wave file throughput on a 60-minute 44.1 kHz 16-bit mono file (318 MB):
// reading it into a block as the signal window's Import does (and into a
// wave object alone), and writing a
// block of that length back, against sox decoding the same file to
// /dev/null and sox copying it into a new wave file, in the same run. The
// counters report samples per second.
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
        return p;
    }();
    return path;
}

void Remove(const std::string& path) {
    std::remove(path.c_str());
}

void SetRate(benchmark::State& state) {
    state.counters["samples/s"] = benchmark::Counter(
        static_cast<double>(kSamples) * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_ImportIntoBlock(benchmark::State& state) {
    const std::string& path = SourceFile();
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
BENCHMARK(BM_ImportIntoBlock)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_LoadWave)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_SoxDecodeToNull)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_SaveBlock)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_SoxCopyToWave)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Remove(SourceFile());
    return 0;
}
