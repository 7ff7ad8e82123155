#pragma once
// Shared by the signal benchmarks: runs the registered benchmarks, keeps the
// median real time of each, and reads reference timings printed by
// numpy_reference.py, so that each benchmark can end with ratios measured in
// the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <sched.h>
#include <string>

#include "platform/ThreadPool.h"

namespace benchreport {

// Console output as usual, plus the median of every benchmark by name
// (seconds).
class MedianReporter : public benchmark::ConsoleReporter {
public:
    // "BM_FFT/1024/repeats:5" becomes "BM_FFT/1024".
    static std::string BaseName(std::string name) {
        const std::size_t at = name.find("/repeats:");
        if (at != std::string::npos)
            name.erase(at);
        return name;
    }

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians[BaseName(run.run_name.str())] =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> medians;
};

// Five repetitions, reported as their aggregates; apply to every benchmark.
inline void Medians(benchmark::internal::Benchmark* b) {
    b->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
}

// Runs every benchmark and returns the medians.
inline std::map<std::string, double> RunAll(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.medians;
}

// "name size seconds" lines of the numpy script, keyed "name/size".
inline std::map<std::string, double> NumpyTimes(const std::string& command) {
    std::map<std::string, double> times;
    const std::string line =
        "/usr/bin/python3 " TONDRA_SOURCE_DIR "/bench/numpy_reference.py " + command;
    FILE* p = popen(line.c_str(), "r");
    if (!p)
        return times;
    char name[64];
    long size;
    double seconds;
    while (std::fscanf(p, "%63s %ld %lf", name, &size, &seconds) == 3)
        times[std::string(name) + "/" + std::to_string(size)] = seconds;
    pclose(p);
    return times;
}

// The machine line of every report: the CPUs this process may use and the
// pool's thread count.
inline void PrintMachine() {
    cpu_set_t set;
    CPU_ZERO(&set);
    const int cpus = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
    std::printf("\nCPUs available: %d, threads of the pool: %d\n", cpus, ThreadCount());
}

// While alive: the pool at `threads` threads, and with one thread the
// calling thread pinned to the first CPU it may use (so that one-core times
// do not wander between cores).
class Threads {
public:
    explicit Threads(int threads) {
        sched_getaffinity(0, sizeof m_saved, &m_saved);
        SetThreadCount(threads);
        if (threads == 1) {
            cpu_set_t one;
            CPU_ZERO(&one);
            for (int c = 0; c < CPU_SETSIZE; ++c)
                if (CPU_ISSET(c, &m_saved)) {
                    CPU_SET(c, &one);
                    break;
                }
            sched_setaffinity(0, sizeof one, &one);
        }
    }
    ~Threads() {
        sched_setaffinity(0, sizeof m_saved, &m_saved);
        SetThreadCount(0);
    }
    Threads(const Threads&) = delete;
    Threads& operator=(const Threads&) = delete;

private:
    cpu_set_t m_saved;
};

// Prints "label: a / b = ratio" when both times are known.
inline void PrintRatio(const char* label, const std::map<std::string, double>& a,
                       const std::string& aName, const std::map<std::string, double>& b,
                       const std::string& bName) {
    const auto ia = a.find(aName);
    const auto ib = b.find(bName);
    if (ia == a.end() || ib == b.end())
        return;
    std::printf("%-44s %10.3g s / %10.3g s = %7.3g\n", label, ia->second, ib->second,
                ia->second / ib->second);
}

} // namespace benchreport
