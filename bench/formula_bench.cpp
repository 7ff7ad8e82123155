// Formula on 10^6 and 10^7 samples against the same vector expression in
// numpy, measured in the same run: the tone 0.5*sin(2*Pi*440*x) (numpy's
// side includes making x = start + k * interval), y*2+1, whose time per
// sample is the block evaluator's cost for two cheap nodes, and the level
// in decibels 20*log10(abs(y)+1e-12); each on one core and on 8 threads of
// the pool. y is the same noise before every call (restored outside the
// timing): a call on its own results would drift into other values.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/BenchReport.h"
#include "script/Session.h"

namespace {

// One session with the signal s of n samples at 44.1 kHz, and Formula set
// to the expression.
struct FormulaRun {
    FormulaRun(int n, const std::string& expression) : noise(static_cast<std::size_t>(n)) {
        uint64_t state = 1;
        for (double& v : noise) {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            v = static_cast<double>(state >> 11) * 0x1p-52 - 1.0;
        }
        auto signal = std::make_unique<TBlock>(n, 1.0 / 44100, "sec");
        session.DataManager.AddSignal(signal.release(), "s");
        ResetVariables(session);
        formula = session.FuncManager.FindFunction("Formula");
        formula->SetParamAt(0, "s");
        formula->SetParamAt(1, expression);
        formula->SetParamAt(2, "0");
        formula->SetParamAt(3, "-1");
    }
    // y of every call.
    void Restore() {
        std::copy(noise.begin(), noise.end(), session.DataManager.FindBlock("s")->Data());
    }
    std::vector<double> noise;
    TSession session;
    TFuncBase* formula = nullptr;
};

// The run of `expression` on n samples, kept by all the repetitions of one
// benchmark (which follow one another): the steady state of a script that
// calls Formula again and again, whose signal and results are in memory
// already.
FormulaRun& RunOf(int n, const std::string& expression) {
    static std::pair<int, std::string> key;
    static std::unique_ptr<FormulaRun> run;
    if (!run || key != std::pair{n, expression}) {
        run.reset();
        run = std::make_unique<FormulaRun>(n, expression);
        key = {n, expression};
    }
    return *run;
}

// Arguments: samples, threads of the pool (1: the calling thread alone,
// pinned to one CPU).
void Run(benchmark::State& state, const std::string& expression) {
    const benchreport::Threads threads(static_cast<int>(state.range(1)));
    FormulaRun& run = RunOf(static_cast<int>(state.range(0)), expression);
    for (auto _ : state) {
        state.PauseTiming();
        run.Restore();
        state.ResumeTiming();
        if (!run.formula->Execute()) {
            state.SkipWithError(run.formula->GetMessage().c_str());
            break;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_FormulaTone(benchmark::State& state) {
    Run(state, "0.5*sin(2*Pi*440*x)");
}
void BM_FormulaAffine(benchmark::State& state) {
    Run(state, "y*2+1");
}
void BM_FormulaDecibel(benchmark::State& state) {
    Run(state, "20*log10(abs(y)+1e-12)");
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (int n : {1000000, 10000000})
        for (int threads : {1, 8})
            b->Args({n, threads});
    benchreport::Medians(b);
    b->UseRealTime();
}

BENCHMARK(BM_FormulaTone)->Apply(Sizes);
BENCHMARK(BM_FormulaAffine)->Apply(Sizes);
BENCHMARK(BM_FormulaDecibel)->Apply(Sizes);

} // namespace

int main(int argc, char** argv) {
    const auto ours = benchreport::RunAll(argc, argv);
    const auto numpy = benchreport::NumpyTimes("formula");
    benchreport::PrintMachine();
    std::printf("\nRatio of medians, Formula / numpy (one core; lower is faster for ours). Goals "
                "at 10^7: on one core 1.0 for each, on 8 threads 0.25 for the tone:\n");
    for (const char* n : {"1000000", "10000000"})
        for (const char* threads : {"1", "8"}) {
            const std::string args = std::string("/") + n + "/" + threads;
            benchreport::PrintRatio(
                (std::string("tone, ") + n + ", " + threads + " thread(s)").c_str(), ours,
                "BM_FormulaTone" + args, numpy, std::string("tone/") + n);
            benchreport::PrintRatio(
                (std::string("y*2+1, ") + n + ", " + threads + " thread(s)").c_str(), ours,
                "BM_FormulaAffine" + args, numpy, std::string("affine/") + n);
            benchreport::PrintRatio(
                (std::string("decibels, ") + n + ", " + threads + " thread(s)").c_str(), ours,
                "BM_FormulaDecibel" + args, numpy, std::string("decibel/") + n);
        }
    std::printf("\nTime per sample:\n");
    for (const auto& [name, seconds] : ours) {
        const std::size_t first = name.find('/') + 1;
        const std::size_t second = name.find('/', first);
        std::printf("%-32s %8.2f ns\n", name.c_str(),
                    seconds / std::stod(name.substr(first, second - first)) * 1e9);
    }
    return 0;
}
