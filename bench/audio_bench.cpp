// Audio files through libsndfile: a one-hour 44.1 kHz stereo 24-bit FLAC
// file (written once per run by Python's soundfile) imported one channel
// into a block as the signal window's Import does, and every channel read
// as the Python module's read_wave does, against soundfile.read of the same
// file in a warm process, in the same run. Then the peak memory of
// tondra-run --import of it and of a one-hour 16-bit mono wave file, less
// that of tondra-run with nothing to import and less the signal itself: the
// buffers the import needs beside the signal.
#include "bench/BenchReport.h"
#include "signal/Block.h"
#include "wave/WaveTransfer.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kRate = 44100;
constexpr int kFrames = 60 * 60 * kRate;

std::string BenchPath(const char* what) {
    return "/tmp/tondra-audio-bench-" + std::to_string(getpid()) + "-" + what;
}

std::string Python(const std::string& code) {
    return "/usr/bin/python3 -c \"" + code + "\"";
}

// A tone in each channel with a slow sweep, so that no run of samples
// repeats and the encoder works as on music.
const std::string& FlacFile() {
    static const std::string path = [] {
        std::string p = BenchPath("source.flac");
        const std::string code =
            "import numpy, soundfile\n"
            "with soundfile.SoundFile('" +
            p +
            "', 'w', 44100, 2, 'PCM_24') as f:\n"
            "    for start in range(0, " +
            std::to_string(kFrames) +
            ", 1 << 20):\n"
            "        n = min(1 << 20, " +
            std::to_string(kFrames) +
            " - start)\n"
            "        i = numpy.arange(start, start + n, dtype=float)\n"
            "        f.write(numpy.stack([0.7 * numpy.sin(i * (0.01 + i * 1e-10)),\n"
            "                             0.5 * numpy.sin(i * 0.013) + 0.001 * (i % 97)], 1))\n";
        if (std::system(Python(code).c_str()) != 0)
            std::abort();
        return p;
    }();
    return path;
}

const std::string& WaveFile() {
    static const std::string path = [] {
        std::string p = BenchPath("source.wav");
        Block block(kFrames);
        double* data = block.Data();
        for (int i = 0; i < kFrames; ++i)
            data[i] = std::sin(i * (0.01 + i * 1e-10)) + 0.001 * (i % 97);
        block.Interval() = 1.0 / kRate;
        if (!SaveWaveFile(block, p))
            std::abort();
        return p;
    }();
    return path;
}

void SetRate(benchmark::State& state) {
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(kFrames) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

void BM_ImportFlacChannel(benchmark::State& state) {
    const std::string& path = FlacFile();
    for (auto _ : state) {
        Block block;
        if (!ImportWaveFile(path, block) || block.GetSize() != kFrames)
            state.SkipWithError("import failed");
        benchmark::DoNotOptimize(block.Data());
    }
    SetRate(state);
}

void BM_ReadFlacAllChannels(benchmark::State& state) {
    const std::string& path = FlacFile();
    for (auto _ : state) {
        const WaveFrames frames = ReadWaveFrames(path);
        if (frames.Count() != kFrames)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(frames.samples.data());
    }
    SetRate(state);
}

BENCHMARK(BM_ImportFlacChannel)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();
BENCHMARK(BM_ReadFlacAllChannels)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

// The median of three soundfile.read(path) (float64, every channel) in one
// warm process; 0 when it could not run.
double SoundfileSeconds(const std::string& path) {
    const std::string code = "import soundfile, time\n"
                             "soundfile.read('" +
                             path +
                             "', frames=1000)\n"
                             "t = []\n"
                             "for k in range(3):\n"
                             "    s = time.perf_counter(); d, r = soundfile.read('" +
                             path +
                             "')\n"
                             "    t.append(time.perf_counter() - s); del d\n"
                             "print(sorted(t)[1])\n";
    std::FILE* p = popen(Python(code).c_str(), "r");
    double seconds = 0.0;
    if (p == nullptr || std::fscanf(p, "%lf", &seconds) != 1)
        seconds = 0.0;
    if (p != nullptr)
        pclose(p);
    return seconds;
}

// The peak resident memory (bytes) of tondra-run with `arguments`.
double PeakBytes(const std::string& arguments) {
    const pid_t child = fork();
    if (child == 0) {
        const std::string command =
            TONDRA_BIN_DIR "/tondra-run " + arguments + " - < /dev/null > /dev/null";
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    wait4(child, &status, 0, &usage);
    return static_cast<double>(usage.ru_maxrss) * 1024.0;
}

void PrintMemory(const char* what, const std::string& file, double baseline) {
    const double peak = PeakBytes("--import s=" + file);
    const double signal = 8.0 * kFrames;
    std::printf(
        "%-44s peak %8.1f MiB = nothing imported %6.1f + signal %8.1f + buffers %6.1f MiB\n", what,
        peak / 1048576, baseline / 1048576, signal / 1048576, (peak - baseline - signal) / 1048576);
}

} // namespace

int main(int argc, char** argv) {
    const auto ours = benchreport::RunAll(argc, argv);
    const std::map<std::string, double> reference = {{"soundfile", SoundfileSeconds(FlacFile())}};
    benchreport::PrintMachine();
    std::printf("Ratios of medians (lower is faster for ours):\n");
    benchreport::PrintRatio("FLAC one channel / soundfile.read", ours,
                            "BM_ImportFlacChannel/iterations:1", reference, "soundfile");
    benchreport::PrintRatio("FLAC every channel / soundfile.read", ours,
                            "BM_ReadFlacAllChannels/iterations:1", reference, "soundfile");
    const double baseline = PeakBytes("");
    PrintMemory("tondra-run --import of the FLAC file", FlacFile(), baseline);
    PrintMemory("tondra-run --import of a 16-bit wave file", WaveFile(), baseline);
    std::remove(FlacFile().c_str());
    std::remove(WaveFile().c_str());
    return 0;
}
