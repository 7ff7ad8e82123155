// Forward and inverse transform of Block against FFTW's r2c / c2r (planned
// with FFTW_ESTIMATE and FFTW_MEASURE), numpy's rfft / irfft and a memcpy of
// the same bytes. Our transforms work in place, so every iteration first
// restores the input with a memcpy, which is included in their times.
//
// After the timings: the error table against the exact transform (FFTW in
// long double) from 2^10 to 2^24, beside numpy's own error, and the peak
// extra memory of one forward transform of 2^22 samples. They take half a
// minute, so a --benchmark_filter runs them only when it matches their names,
// ErrorTable and PeakMemory, as it would a benchmark's.
#include <benchmark/benchmark.h>
#include <sched.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#ifdef TONDRA_HAVE_FFTW
#include <fftw3.h>
#endif

#include "bench/BenchReport.h"
#include "platform/ThreadPool.h"
#include "signal/Block.h"
#include "signal/Fft.h"
// The exact transform of the unit tests, for sizes too large for them.
#include "tests/support/FftOracle.h"

namespace {

const int kSizes[] = {1 << 10, 1 << 11, 1 << 12, 1 << 16, 1 << 18, 1 << 20, 1 << 22, 1 << 24};

void Sizes(benchmark::internal::Benchmark* b) {
    for (int n : kSizes)
        b->Arg(n);
    benchreport::Medians(b);
}

// The clock the core runs at while busy, in Hz: a chain of dependent
// integer additions, one a cycle on every x86-64 core, timed on the
// calling thread (pinned by the caller). /proc/cpuinfo gives the base clock,
// often far below the one a busy core reaches. 0 elsewhere.
double MeasuredClockHz() {
#if defined(__x86_64__)
    constexpr long kRounds = 1L << 25; // 8 additions each
    long chain = 0;
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < kRounds; ++i)
        asm volatile("add $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\t"
                     "add $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0"
                     : "+r"(chain));
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return 8.0 * static_cast<double>(kRounds) / took.count();
#else
    return 0;
#endif
}

// Additions of either transform of n samples, the port that bounds them
// (the multiplies, fewer, go to ports of their own): the half-length
// complex transform's radix-2 butterflies, 6 each (two for the twiddle
// product, four for the two complex sums), and about 12 per bin of the real
// post- or pre-processing.
double Additions(int n) {
    const double h = n / 2.0;
    return 3 * h * std::log2(h) + 12 * h;
}

// Vector additions a cycle: two ports of 8 doubles with AVX-512.
constexpr double kAdditionsPerCycle = 16;

std::vector<double> Input(int n, unsigned seed = 1) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> dist(-1, 1);
    std::vector<double> x(static_cast<std::size_t>(n));
    for (double& v : x)
        v = dist(rng);
    return x;
}

// Keeps the calling thread on the core it runs on while it lives: the
// one-core benchmarks, ours and FFTW's alike, are measured pinned.
class TPinned {
public:
    TPinned() {
        m_bSaved = sched_getaffinity(0, sizeof m_Saved, &m_Saved) == 0;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        sched_setaffinity(0, sizeof one, &one);
    }
    TPinned(const TPinned&) = delete;
    TPinned& operator=(const TPinned&) = delete;
    ~TPinned() {
        if (m_bSaved)
            sched_setaffinity(0, sizeof m_Saved, &m_Saved);
    }

private:
    cpu_set_t m_Saved{};
    bool m_bSaved = false;
};

void BM_Memcpy(benchmark::State& state) {
    const TPinned pinned;
    const int n = static_cast<int>(state.range(0));
    const std::vector<double> src = Input(n);
    std::vector<double> dst(src.size());
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), sizeof(double) * src.size());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
}

// The transforms on one pinned thread, as the comparisons with FFTW and
// numpy are; the EightThreads variants on 8 threads of the pool.
void Forward(benchmark::State& state, int threads) {
    SetThreadCount(threads);
    const std::unique_ptr<TPinned> pinned = threads == 1 ? std::make_unique<TPinned>() : nullptr;
    const int n = static_cast<int>(state.range(0));
    const std::vector<double> x = Input(n);
    Block b(n);
    for (auto _ : state) {
        std::memcpy(b.Data(), x.data(), sizeof(double) * x.size());
        b.FFT();
        benchmark::ClobberMemory();
    }
    SetThreadCount(0);
}

void BM_FFT(benchmark::State& state) {
    Forward(state, 1);
}

void BM_FFTEightThreads(benchmark::State& state) {
    Forward(state, 8);
}

// A transform whose tables are not cached yet: building them, and faulting
// in their pages and the work array's, is part of every iteration.
void BM_FFTFirstCall(benchmark::State& state) {
    SetThreadCount(1);
    const TPinned pinned;
    const int n = static_cast<int>(state.range(0));
    const std::vector<double> x = Input(n);
    Block b(n);
    for (auto _ : state) {
        state.PauseTiming();
        ReleaseTables();
        std::memcpy(b.Data(), x.data(), sizeof(double) * x.size());
        state.ResumeTiming();
        b.FFT();
        benchmark::ClobberMemory();
    }
    SetThreadCount(0);
}

void Inverse(benchmark::State& state, int threads) {
    SetThreadCount(threads);
    const std::unique_ptr<TPinned> pinned = threads == 1 ? std::make_unique<TPinned>() : nullptr;
    const int n = static_cast<int>(state.range(0));
    Block b(n);
    std::memcpy(b.Data(), Input(n).data(), sizeof(double) * static_cast<std::size_t>(n));
    b.FFT();
    const std::vector<double> spectrum(b.Data(), b.Data() + n);
    for (auto _ : state) {
        std::memcpy(b.Data(), spectrum.data(), sizeof(double) * spectrum.size());
        b.InverseFFT();
        benchmark::ClobberMemory();
    }
    SetThreadCount(0);
}

void BM_InverseFFT(benchmark::State& state) {
    Inverse(state, 1);
}

void BM_InverseFFTEightThreads(benchmark::State& state) {
    Inverse(state, 8);
}

#ifdef TONDRA_HAVE_FFTW
void BM_FftwR2C(benchmark::State& state, unsigned flags) {
    const TPinned pinned;
    const int n = static_cast<int>(state.range(0));
    double* in = fftw_alloc_real(static_cast<std::size_t>(n));
    fftw_complex* out = fftw_alloc_complex(static_cast<std::size_t>(n / 2 + 1));
    fftw_plan plan = fftw_plan_dft_r2c_1d(n, in, out, flags);
    const std::vector<double> x = Input(n);
    std::memcpy(in, x.data(), sizeof(double) * x.size());
    for (auto _ : state) {
        fftw_execute(plan);
        benchmark::ClobberMemory();
    }
    fftw_destroy_plan(plan);
    fftw_free(in);
    fftw_free(out);
}

// c2r overwrites its input, so the input is restored like ours.
void BM_FftwC2R(benchmark::State& state, unsigned flags) {
    const TPinned pinned;
    const int n = static_cast<int>(state.range(0));
    const std::size_t bins = static_cast<std::size_t>(n / 2 + 1);
    fftw_complex* in = fftw_alloc_complex(bins);
    double* out = fftw_alloc_real(static_cast<std::size_t>(n));
    fftw_plan plan = fftw_plan_dft_c2r_1d(n, in, out, flags);
    const std::vector<double> x = Input(2 * static_cast<int>(bins));
    for (auto _ : state) {
        std::memcpy(in, x.data(), sizeof(fftw_complex) * bins);
        fftw_execute(plan);
        benchmark::ClobberMemory();
    }
    fftw_destroy_plan(plan);
    fftw_free(in);
    fftw_free(out);
}

BENCHMARK_CAPTURE(BM_FftwR2C, estimate, FFTW_ESTIMATE)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_FftwR2C, measure, FFTW_MEASURE)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_FftwC2R, estimate, FFTW_ESTIMATE)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_FftwC2R, measure, FFTW_MEASURE)->Apply(Sizes);
#endif

BENCHMARK(BM_FFT)->Apply(Sizes);
BENCHMARK(BM_FFTEightThreads)
    ->Arg(1 << 20)
    ->Arg(1 << 22)
    ->Arg(1 << 24)
    ->Apply(benchreport::Medians);
BENCHMARK(BM_InverseFFTEightThreads)
    ->Arg(1 << 20)
    ->Arg(1 << 22)
    ->Arg(1 << 24)
    ->Apply(benchreport::Medians);
BENCHMARK(BM_FFTFirstCall)->Apply(Sizes);
BENCHMARK(BM_InverseFFT)->Apply(Sizes);
BENCHMARK(BM_Memcpy)->Apply(Sizes);

std::vector<double> NormalInput(int n) {
    std::mt19937_64 rng(static_cast<unsigned>(n));
    std::normal_distribution<double> dist;
    std::vector<double> x(static_cast<std::size_t>(n));
    for (double& v : x)
        v = dist(rng);
    return x;
}

std::vector<double> ReadDoubles(const char* path, std::size_t n) {
    std::vector<double> v(n);
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr || std::fread(v.data(), sizeof(double), n, f) != n)
        v.clear();
    if (f != nullptr)
        std::fclose(f);
    return v;
}

void WriteDoubles(const char* path, const std::vector<double>& v) {
    FILE* f = std::fopen(path, "wb");
    if (f == nullptr)
        return;
    std::fwrite(v.data(), sizeof(double), v.size(), f);
    std::fclose(f);
}

// The largest error over the largest value against the exact transform,
// of ours and of numpy's rfft (in our layout), forward and there and back,
// on a random normal signal; beside the bound 2e-16 log2 N x 4.
void ErrorTable() {
    std::printf("Error against the exact transform (largest error / largest value):\n");
    std::printf("%-6s %12s %12s %12s %12s %12s\n", "N", "FFT", "numpy rfft", "FFT+TFF",
                "numpy irfft", "bound");
    const char* inPath = "/tmp/tondra_fft_in.bin";
    const char* outPath = "/tmp/tondra_fft_out.bin";
    const char* backPath = "/tmp/tondra_fft_back.bin";
    for (int M : {10, 12, 16, 18, 20, 22, 24}) {
        const int n = 1 << M;
        const std::vector<double> x = NormalInput(n);
        const oracle::Exact exact = oracle::Forward(x);
        const oracle::Exact input(x.begin(), x.end());
        Block b(n);
        std::memcpy(b.Data(), x.data(), sizeof(double) * x.size());
        b.FFT();
        const double forward = oracle::RelativeError(exact, b.Data());
        b.InverseFFT();
        const double back = oracle::RelativeError(input, b.Data());

        WriteDoubles(inPath, x);
        const std::string cmd =
            std::string("/usr/bin/python3 " TONDRA_SOURCE_DIR "/bench/numpy_reference.py rfft ") +
            inPath + " " + outPath + " " + backPath;
        std::fflush(stdout);
        double numpyForward = -1, numpyBack = -1;
        if (std::system(cmd.c_str()) == 0) {
            const std::vector<double> spectrum = ReadDoubles(outPath, x.size());
            const std::vector<double> signal = ReadDoubles(backPath, x.size());
            if (!spectrum.empty() && !signal.empty()) {
                numpyForward = oracle::RelativeError(exact, spectrum.data());
                numpyBack = oracle::RelativeError(input, signal.data());
            }
        }
        std::remove(inPath);
        std::remove(outPath);
        std::remove(backPath);
        std::printf("2^%-4d %12.2e %12.2e %12.2e %12.2e %12.2e\n", M, forward, numpyForward, back,
                    numpyBack, 2e-16 * M * 4);
    }
}

// The rise of the peak resident size during the first forward transform of
// 2^22 samples (tables included), against 8N bytes.
// The peak resident size so far, in bytes (VmHWM of /proc/self/status).
long PeakResident() {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1)
            break;
    std::fclose(f);
    return kb * 1024;
}

// Resets the peak resident size to the current one.
bool ResetPeakResident() {
    FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (!f)
        return false;
    const bool ok = std::fputs("5", f) >= 0;
    return std::fclose(f) == 0 && ok;
}

void PeakMemory() {
    const int n = 1 << 22;
    ReleaseTables();
    Block b(n);
    {
        const std::vector<double> x = Input(n);
        std::memcpy(b.Data(), x.data(), sizeof(double) * x.size());
    }
    if (!ResetPeakResident()) {
        std::printf("peak memory: cannot reset the peak resident size\n");
        return;
    }
    const long before = PeakResident();
    b.FFT();
    const long after = PeakResident();
    const double extra = static_cast<double>(after - before);
    std::printf("peak extra memory of the first FFT of 2^22 samples (tables included): "
                "%.1f MB = %.2f x 8N bytes\n",
                extra / 1e6, extra / (8.0 * n));
}

// Whether the --benchmark_filter of the command line (none: everything)
// selects `name`; a leading '-' negates it, as for the benchmarks.
bool Selected(int argc, char** argv, const std::string& name) {
    const std::string flag = "--benchmark_filter=";
    std::string filter;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], flag.c_str(), flag.size()) == 0)
            filter = argv[i] + flag.size();
    if (filter.empty() || filter == "all")
        return true;
    const bool negated = filter[0] == '-';
    if (negated)
        filter.erase(0, 1);
    return std::regex_search(name, std::regex(filter)) != negated;
}

} // namespace

int main(int argc, char** argv) {
    using benchreport::PrintRatio;
    // Read before the benchmark library takes its flags out of argv.
    const bool errorTable = Selected(argc, argv, "ErrorTable");
    const bool peakMemory = Selected(argc, argv, "PeakMemory");
#ifdef TONDRA_HAVE_FFTW
    // FFTW's measured plans of the large sizes take minutes: kept between
    // runs in the build folder.
    const char* wisdom = TONDRA_BIN_DIR "/../fftw-wisdom";
    fftw_import_wisdom_from_filename(wisdom);
#endif
    const auto ours = benchreport::RunAll(argc, argv);
#ifdef TONDRA_HAVE_FFTW
    fftw_export_wisdom_to_filename(wisdom);
#endif
    const auto numpy = benchreport::NumpyTimes("fft");
    const double hz = [] {
        const TPinned pinned;
        return MeasuredClockHz();
    }();
    std::printf("\n%u logical cores; one pinned thread, or 8 threads; measured clock %.0f MHz\n",
                std::thread::hardware_concurrency(), hz / 1e6);
    std::printf("Ratios of medians (lower is faster for ours):\n");
    for (int n : kSizes) {
        const std::string s = std::to_string(n);
        PrintRatio(("FFT / FFTW r2c MEASURE  N=" + s).c_str(), ours, "BM_FFT/" + s + "", ours,
                   "BM_FftwR2C/measure/" + s + "");
        PrintRatio(("FFT / FFTW r2c ESTIMATE N=" + s).c_str(), ours, "BM_FFT/" + s + "", ours,
                   "BM_FftwR2C/estimate/" + s + "");
        PrintRatio(("FFT / numpy rfft        N=" + s).c_str(), ours, "BM_FFT/" + s + "", numpy,
                   "rfft/" + s);
        PrintRatio(("FFT / memcpy 8N         N=" + s).c_str(), ours, "BM_FFT/" + s + "", ours,
                   "BM_Memcpy/" + s + "");
        PrintRatio(("InverseFFT / FFTW c2r MEASURE  N=" + s).c_str(), ours,
                   "BM_InverseFFT/" + s + "", ours, "BM_FftwC2R/measure/" + s + "");
        PrintRatio(("InverseFFT / FFTW c2r ESTIMATE N=" + s).c_str(), ours,
                   "BM_InverseFFT/" + s + "", ours, "BM_FftwC2R/estimate/" + s + "");
        PrintRatio(("InverseFFT / numpy irfft       N=" + s).c_str(), ours,
                   "BM_InverseFFT/" + s + "", numpy, "irfft/" + s);
        PrintRatio(("FFT first call / steady        N=" + s).c_str(), ours, "BM_FFTFirstCall/" + s,
                   ours, "BM_FFT/" + s);
        // Every iteration restores the input with a memcpy on one thread;
        // the scaling leaves it out.
        const auto transform = [&](const std::string& name) {
            const auto t = ours.find(name + "/" + s), copy = ours.find("BM_Memcpy/" + s);
            std::map<std::string, double> out;
            if (t != ours.end() && copy != ours.end())
                out[name] = t->second - copy->second;
            return out;
        };
        PrintRatio(("FFT one core / 8 threads (no memcpy)        N=" + s).c_str(),
                   transform("BM_FFT"), "BM_FFT", transform("BM_FFTEightThreads"),
                   "BM_FFTEightThreads");
        PrintRatio(("InverseFFT one core / 8 threads (no memcpy) N=" + s).c_str(),
                   transform("BM_InverseFFT"), "BM_InverseFFT",
                   transform("BM_InverseFFTEightThreads"), "BM_InverseFFTEightThreads");
        // The add-port bound: the additions at kAdditionsPerCycle.
        const double rate = kAdditionsPerCycle * hz;
        const std::map<std::string, double> bound = {{"forward", Additions(n) / rate},
                                                     {"inverse", Additions(n) / rate}};
        if (hz > 0) {
            PrintRatio(("FFT / add-port bound           N=" + s).c_str(), ours, "BM_FFT/" + s,
                       bound, "forward");
            PrintRatio(("InverseFFT / add-port bound    N=" + s).c_str(), ours,
                       "BM_InverseFFT/" + s, bound, "inverse");
        }
    }
    std::printf("\n");
    if (errorTable)
        ErrorTable();
    if (peakMemory)
        PeakMemory();
    return 0;
}
