// Formula on 10^6 and 10^7 samples against the same vector expression in
// numpy, measured in the same run: the tone sin(2*Pi*440*x)*0.5 (numpy's
// side includes making x = start + k * interval), and y*2+1, whose time per
// sample is the block evaluator's cost for two cheap nodes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "bench/BenchReport.h"
#include "script/Session.h"

namespace {

// One session with the signal s of n samples at 44.1 kHz, and Formula set
// to the expression.
struct FormulaRun {
    FormulaRun(int n, const std::string& expression) {
        auto signal = std::make_unique<TBlock>(n, 1.0 / 44100, "sec");
        session.DataManager.AddSignal(signal.release(), "s");
        ResetVariables(session);
        formula = session.FuncManager.FindFunction("Formula");
        formula->SetParamAt(0, "s");
        formula->SetParamAt(1, expression);
        formula->SetParamAt(2, "0");
        formula->SetParamAt(3, "-1");
    }
    TSession session;
    TFuncBase* formula = nullptr;
};

void Run(benchmark::State& state, const std::string& expression) {
    FormulaRun run(static_cast<int>(state.range(0)), expression);
    for (auto _ : state) {
        if (!run.formula->Execute()) {
            state.SkipWithError(run.formula->GetMessage().c_str());
            break;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_FormulaTone(benchmark::State& state) {
    Run(state, "sin(2*Pi*440*x)*0.5");
}
void BM_FormulaAffine(benchmark::State& state) {
    Run(state, "y*2+1");
}

BENCHMARK(BM_FormulaTone)->Arg(1000000)->Arg(10000000)->Apply(benchreport::Medians);
BENCHMARK(BM_FormulaAffine)->Arg(1000000)->Arg(10000000)->Apply(benchreport::Medians);

} // namespace

int main(int argc, char** argv) {
    const auto ours = benchreport::RunAll(argc, argv);
    const auto numpy = benchreport::NumpyTimes("formula");
    std::printf("\nRatio of medians (lower is faster for ours; goal for the tone: 1.5 or less):\n");
    for (const char* n : {"1000000", "10000000"}) {
        benchreport::PrintRatio((std::string("Formula tone / numpy, ") + n).c_str(), ours,
                                std::string("BM_FormulaTone/") + n, numpy,
                                std::string("tone/") + n);
        benchreport::PrintRatio((std::string("Formula y*2+1 / numpy, ") + n).c_str(), ours,
                                std::string("BM_FormulaAffine/") + n, numpy,
                                std::string("affine/") + n);
    }
    std::printf("\nTime per sample:\n");
    for (const auto& [name, seconds] : ours) {
        const std::size_t slash = name.rfind('/');
        std::printf("%-32s %8.2f ns\n", name.c_str(),
                    seconds / std::stod(name.substr(slash + 1)) * 1e9);
    }
    return 0;
}
