// The spectrogram of one hour at 44.1 kHz (1.6e8 samples, a tone, a chirp
// and noise): the whole signal 1600 x 600, one zoom step in from it (the
// wheel's factor 1.25, around the middle) and the costliest zoom level, on
// one pinned core and on 8 threads; and the whole tondra-run call that imports the hour from a
// 16-bit wave file and writes its 1600 x 600 PNG (--spectrogram), on 8
// threads. Goals: the picture <= 1.0 s, a zoom step <= 100 ms, tondra-run
// <= 1.5 s, all on 8 threads. The machine may be loaded: pin it (taskset)
// and read the figures as ratios.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchReport.h"
#include "signal/Spectrogram.h"

namespace {

constexpr double kRate = 44100;
constexpr std::int64_t kHour = 3600 * 44100;

const std::vector<double>& Hour() {
    static const std::vector<double> x = [] {
        std::vector<double> v(static_cast<std::size_t>(kHour));
        std::mt19937_64 rng(1);
        std::uniform_real_distribution<double> noise(-100, 100);
        for (std::int64_t i = 0; i < kHour; ++i) {
            const double t = static_cast<double>(i) / kRate;
            v[static_cast<std::size_t>(i)] =
                8000 * std::sin(2 * std::numbers::pi * 1000 * t) +
                4000 * std::sin(2 * std::numbers::pi * (100 + 2.5 * t) * t) + noise(rng);
        }
        return v;
    }();
    return x;
}

TSpectrogramRequest Request(double first, double last) {
    TSpectrogramRequest r{};
    r.samples = Hour().data();
    r.count = kHour;
    r.interval = 1 / kRate;
    r.first = first;
    r.last = last;
    r.width = 1600;
    r.height = 600;
    r.axis = {0, kRate / 2, false};
    return r;
}

void BM_WholeHour(benchmark::State& state) {
    const benchreport::Threads threads(static_cast<int>(state.range(0)));
    const TSpectrogramRequest r = Request(0, kHour - 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(DrawSpectrogram(r, nullptr).pixels.data());
}

// A zoom step after the whole picture, whose cells are kept (as the
// window keeps them).
void BM_ZoomStep(benchmark::State& state) {
    const benchreport::Threads threads(static_cast<int>(state.range(0)));
    TSpectrogramCells cells(Hour().data(), kHour, kDefaultSpectrogramWindow);
    DrawSpectrogram(Request(0, kHour - 1), nullptr, &cells);
    const double steps = (kHour - 1) / 1.25;
    const TSpectrogramRequest r = Request((kHour - 1 - steps) / 2, (kHour - 1 + steps) / 2);
    for (auto _ : state)
        benchmark::DoNotOptimize(DrawSpectrogram(r, nullptr, &cells).pixels.data());
    state.counters["cell MiB"] = static_cast<double>(cells.Bytes()) / (1 << 20);
}

// The costliest zoom level: the longest columns computed frame by frame,
// just short of the cells' length.
void BM_LongestFrameColumns(benchmark::State& state) {
    const benchreport::Threads threads(static_cast<int>(state.range(0)));
    const double steps = 1600.0 * (kCellFrames * kDefaultSpectrogramWindow - 1);
    const TSpectrogramRequest r = Request((kHour - 1 - steps) / 2, (kHour - 1 + steps) / 2);
    for (auto _ : state)
        benchmark::DoNotOptimize(DrawSpectrogram(r, nullptr).pixels.data());
}

// The hour as a 16-bit wave file, written once.
std::string HourFile() {
    const auto path = std::filesystem::temp_directory_path() / "tondra_spectrogram_hour.wav";
    const auto bytes = static_cast<std::uint32_t>(2 * kHour);
    if (std::filesystem::exists(path) && std::filesystem::file_size(path) == 44 + bytes)
        return path.string();
    std::ofstream out(path, std::ios::binary);
    const auto put = [&out](std::uint32_t v, int size) {
        for (int i = 0; i < size; ++i)
            out.put(static_cast<char>((v >> (8 * i)) & 255));
    };
    out.write("RIFF", 4);
    put(36 + bytes, 4);
    out.write("WAVEfmt ", 8);
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(44100, 4);
    put(88200, 4);
    put(2, 2);
    put(16, 2);
    out.write("data", 4);
    put(bytes, 4);
    std::vector<char> buffer;
    buffer.reserve(2 * static_cast<std::size_t>(kHour));
    for (const double v : Hour()) {
        const auto s = static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(v)));
        buffer.push_back(static_cast<char>(s & 255));
        buffer.push_back(static_cast<char>(s >> 8));
    }
    out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    return path.string();
}

void BM_TondraRun(benchmark::State& state) {
    const std::string wave = HourFile();
    const std::string png = (std::filesystem::temp_directory_path() / "tondra_hour.png").string();
    const std::string command = std::string(TONDRA_BIN_DIR) +
                                "/tondra-run --threads 8 --import s=" + wave +
                                " --spectrogram s=" + png + ":1600x600 - </dev/null";
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("tondra-run failed");
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

BENCHMARK(BM_WholeHour)->Arg(1)->Arg(8)->Iterations(1)->Apply(benchreport::Medians);
BENCHMARK(BM_ZoomStep)->Arg(1)->Arg(8)->Iterations(1)->Apply(benchreport::Medians);
BENCHMARK(BM_LongestFrameColumns)->Arg(1)->Arg(8)->Iterations(1)->Apply(benchreport::Medians);
BENCHMARK(BM_TondraRun)->UseManualTime()->Iterations(1)->Apply(benchreport::Medians);

} // namespace

int main(int argc, char** argv) {
    const auto ours = benchreport::RunAll(argc, argv);
    benchreport::PrintMachine();
    std::printf("Ratios of medians:\n");
    benchreport::PrintRatio("whole hour 8 threads / one core", ours, "BM_WholeHour/8/iterations:1",
                            ours, "BM_WholeHour/1/iterations:1");
    benchreport::PrintRatio("zoom step 8 threads / one core", ours, "BM_ZoomStep/8/iterations:1",
                            ours, "BM_ZoomStep/1/iterations:1");
    return 0;
}
