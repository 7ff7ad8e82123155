// Library functions run from scripts by tondra-run, against the same work in
// numpy measured in the same run:
//   SpDens with Hamming window and decibels on 2^20 samples;
//   Convolution of 10^6 samples with a 1001-tap kernel.
// Each iteration runs two tondra-run processes, the script with the function
// call and the same script without it, and counts the difference, so process
// start-up and building the input signal are left out. numpy times only the
// work as well (best of several runs inside one python3 process, started in
// every iteration). The counter "numpy/tondra" is numpy's best time divided
// by our best time: above 1 we are faster.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

struct Workload {
    const char* name;
    const char* setup; // tondra script that builds the input
    const char* call;  // the measured function call
    const char* numpy; // python: builds the input, prints the best time of the work
};

// The input is a ramp 0.001, 0.002, ... in both programs (Fill, then
// Integral), the kernel a constant.
const Workload kWorkloads[] = {
    {"SpDens(hamming, db) 2^20", "!create(x; 2^20)\n!Fill(x; 0.001; 0; -1)\n!Integral(x)\n",
     "!SpDens(x; 1; 1)\n",
     R"(
import numpy as np, time
n = 2**20
x = np.arange(1, n + 1) * 0.001
def work():
    s = np.fft.rfft(x)[: n // 2] * (2 / np.sqrt(n))
    taps = np.array([-0.25, 0.5, -0.25])
    re = np.convolve(s.real, taps, 'same')
    im = np.convolve(s.imag, taps, 'same')
    p = np.zeros(n)
    p[: n // 2] = re * re + im * im
    floor = p[p > 0].min()
    return 10 * np.log10(np.where(p > 0, p, floor))
)"},
    {"Convolution 10^6 x 1001",
     "!create(x; 10^6)\n!Fill(x; 0.001; 0; -1)\n!Integral(x)\n!create(k; 1001)\n"
     "!Fill(k; 0.001; 0; -1)\n",
     "!Convolution(k; x)\n",
     R"(
import numpy as np, time
x = np.arange(1, 10**6 + 1) * 0.001
k = np.full(1001, 0.001)
def work():
    return np.convolve(x, k, 'same')
)"},
};

double Seconds(const std::string& command) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0)
        return -1.0;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Best of five runs of work() inside one python3 process, in seconds.
double NumpySeconds(const Workload& w) {
    const std::string program = std::string(w.numpy) +
                                "ts = []\nfor _ in range(5):\n"
                                "    t = time.perf_counter(); work(); "
                                "ts.append(time.perf_counter() - t)\nprint(min(ts))\n";
    const std::string path = "/tmp/tondra-func-bench.py";
    std::ofstream(path) << program;
    FILE* pipe = popen(("/usr/bin/python3 " + path).c_str(), "r");
    if (pipe == nullptr)
        return -1.0;
    double seconds = -1.0;
    if (std::fscanf(pipe, "%lf", &seconds) != 1)
        seconds = -1.0;
    pclose(pipe);
    std::remove(path.c_str());
    return seconds;
}

void BM_FunctionThroughTondraRun(benchmark::State& state) {
    const Workload& w = kWorkloads[state.range(0)];
    const std::string base = "/tmp/tondra-func-bench-" + std::to_string(state.range(0));
    std::ofstream(base + "-setup.tnd", std::ios::binary) << w.setup;
    std::ofstream(base + "-call.tnd", std::ios::binary) << w.setup << w.call;
    const std::string run = std::string(TONDRA_BIN_DIR) + "/tondra-run ";
    double bestOurs = 1e300;
    double bestNumpy = 1e300;
    for (auto _ : state) {
        const double withCall = Seconds(run + base + "-call.tnd >/dev/null");
        const double setupOnly = Seconds(run + base + "-setup.tnd >/dev/null");
        // numpy in the same iteration, so that both see the same machine load.
        const double numpy = NumpySeconds(w);
        if (withCall < 0 || setupOnly < 0 || numpy <= 0) {
            state.SkipWithError("tondra-run or python3 with numpy failed");
            break;
        }
        const double work = std::max(withCall - setupOnly, 1e-6);
        bestOurs = std::min(bestOurs, work);
        bestNumpy = std::min(bestNumpy, numpy);
        state.SetIterationTime(work);
    }
    std::remove((base + "-setup.tnd").c_str());
    std::remove((base + "-call.tnd").c_str());
    state.SetLabel(w.name);
    if (bestNumpy < 1e300) {
        state.counters["best_ms"] = bestOurs * 1000;
        state.counters["numpy_best_ms"] = bestNumpy * 1000;
        state.counters["numpy/tondra"] = bestNumpy / bestOurs;
    }
}
BENCHMARK(BM_FunctionThroughTondraRun)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
