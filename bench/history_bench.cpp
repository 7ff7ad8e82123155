// An undo step of a function run on a signal of 10^8 samples: what the step
// costs in time and keeps in memory, three ways in the same run. "bare" is
// the function alone, without a step; "copy" a step that copies the signal
// before the run (how a step kept an Exec's signals before the registry
// told the history of each change); "watched" the step as it is, keeping
// what the run changes as it changes it. The function is Formula over a
// small range (100 samples) or over the whole signal (its results take the
// signal's place, and the former block goes to the step). Counters: kept_MB,
// the bytes the step holds; grown_MB, the sample bytes in use after the
// step beyond those before it. The benchmarks run interleaved at random, so
// that the others' load on the machine spreads over all of them.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchReport.h"
#include "script/Session.h"
#include "signal/Samples.h"
#include "signal/SignalHistory.h"

namespace {

constexpr int kSize = 100'000'000;
constexpr double kMegabyte = 1 << 20;

enum TMode : int { mdBare, mdCopy, mdWatched };

// The session with s of kSize samples, kept by every benchmark.
TSession& Session() {
    static TSession* session = [] {
        auto* made = new TSession;
        ResetVariables(*made);
        made->DataManager.AddSignal(new TBlock(kSize, 1.0 / 44100, "sec"), "s");
        Block& s = *made->DataManager.FindBlock("s");
        for (int i = 0; i < kSize; ++i)
            s.At(i) = (i % 1000) * 1e-3;
        return made;
    }();
    return *session;
}

// Arguments: the mode, and 0 for the small range or 1 for the whole signal.
void BM_FormulaStep(benchmark::State& state) {
    const auto mode = static_cast<TMode>(state.range(0));
    const bool whole = state.range(1) != 0;
    const benchreport::Threads threads(4);
    TSession& session = Session();
    TDataManager& registry = session.DataManager;
    TFuncBase* formula = session.FuncManager.FindFunction("Formula");
    formula->SetParamAt(0, "s");
    formula->SetParamAt(1, "y*0.5+0.25");
    formula->SetParamAt(2, whole ? "0" : "1000");
    formula->SetParamAt(3, whole ? "-1" : "1099");
    double kept = 0;
    double grown = 0;
    for (auto _ : state) {
        const std::size_t before = SampleBytesInUse();
        auto history = std::make_unique<TSignalHistory>(std::size_t{1} << 34);
        std::unique_ptr<Block> copy;
        if (mode == mdCopy)
            copy = std::make_unique<Block>(*registry.FindBlock("s"));
        if (mode == mdWatched)
            history->Begin(registry, "Exec Formula");
        if (!formula->Execute()) {
            state.SkipWithError(formula->GetMessage().c_str());
            break;
        }
        if (mode == mdWatched)
            history->Commit(registry);
        benchmark::ClobberMemory();
        state.PauseTiming();
        kept = mode == mdCopy ? copy->GetSize() * sizeof(double)
                              : static_cast<double>(history->Bytes());
        grown = static_cast<double>(SampleBytesInUse()) - static_cast<double>(before);
        copy.reset();
        history.reset();
        state.ResumeTiming();
    }
    state.counters["kept_MB"] = kept / kMegabyte;
    state.counters["grown_MB"] = grown / kMegabyte;
}

void Cases(benchmark::internal::Benchmark* b) {
    for (int whole : {0, 1})
        for (int mode : {mdBare, mdCopy, mdWatched})
            b->Args({mode, whole});
    b->Iterations(3);
    benchreport::Medians(b);
    b->UseRealTime();
}

BENCHMARK(BM_FormulaStep)->Apply(Cases);

} // namespace

int main(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.push_back(interleave.data());
    const auto times = benchreport::RunAll(static_cast<int>(args.size()), args.data());
    benchreport::PrintMachine();
    std::printf("\nThe step's time, 10^8 samples, against the function alone and against a "
                "step that copies first:\n");
    for (const char* range : {"0", "1"}) {
        const std::string label = range[0] == '0' ? "small range" : "whole signal";
        const std::string suffix = std::string("/") + range + "/iterations:3";
        benchreport::PrintRatio((label + ", watched / bare").c_str(), times,
                                "BM_FormulaStep/2" + suffix, times, "BM_FormulaStep/0" + suffix);
        benchreport::PrintRatio((label + ", watched / copy").c_str(), times,
                                "BM_FormulaStep/2" + suffix, times, "BM_FormulaStep/1" + suffix);
    }
    return 0;
}
