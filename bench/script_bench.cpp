// Statement throughput of the script runner: straight-line scripts of
// 100000 statements run through RunScript, and the same scripts run by
// tondra-run and by GNU Octave (when installed) as whole processes, with
// each program's start-up measured alone so that it can be subtracted.
#include "script/Session.h"
#include "tests/support/FreshRun.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

constexpr int kStatements = 100000;

std::string Repeat(const std::string& statement) {
    std::string script;
    script.reserve((statement.size() + 2) * kStatements);
    for (int i = 0; i < kStatements; ++i)
        script += statement + "\r\n";
    return script;
}

const char* const kStatementsOf[] = {"a=a+1", "x=sqrt(abs(sin(a)*2+3))/7"};

void BM_RunScript(benchmark::State& state) {
    std::string script = Repeat(kStatementsOf[state.range(0)]);
    TSession session;
    for (auto _ : state) {
        std::string output;
        if (!RunFresh(session, script, output))
            state.SkipWithError("the script failed");
        benchmark::DoNotOptimize(output);
    }
    state.SetLabel(kStatementsOf[state.range(0)]);
    state.counters["statements/s"] = benchmark::Counter(
        static_cast<double>(kStatements * state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RunScript)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Runs `command` on a script of `statements` copies of statement `which`
// (statements end in ";" so that Octave prints nothing) per iteration.
void RunProcess(benchmark::State& state, const std::string& program, int statements) {
    std::string path = "/tmp/tondra-bench-" + std::to_string(state.range(0)) + "-" +
                       std::to_string(statements) + ".m";
    {
        std::ofstream script(path, std::ios::binary);
        script << "a=0;\n";
        for (int i = 0; i < statements; ++i)
            script << kStatementsOf[state.range(0)] << ";\n";
    }
    std::string command = program + " " + path + " >/dev/null 2>&1";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError(("cannot run " + program).c_str());
    std::remove(path.c_str());
    state.SetLabel(kStatementsOf[state.range(0)]);
}

// tondra-run on the whole script, and on an empty one for its start-up.
void BM_TondraRunProcess(benchmark::State& state) {
    RunProcess(state, std::string(TONDRA_BIN_DIR) + "/tondra-run", kStatements);
}
BENCHMARK(BM_TondraRunProcess)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TondraRunStartup(benchmark::State& state) {
    RunProcess(state, std::string(TONDRA_BIN_DIR) + "/tondra-run", 0);
}
BENCHMARK(BM_TondraRunStartup)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: GNU Octave on the same statements, when it is installed
// (the per-statement cost is the difference to its start-up).
void BM_OctaveProcess(benchmark::State& state) {
    RunProcess(state, "octave-cli --norc --no-gui -q", kStatements);
}
BENCHMARK(BM_OctaveProcess)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

void BM_OctaveStartup(benchmark::State& state) {
    RunProcess(state, "octave-cli --norc --no-gui -q", 0);
}
BENCHMARK(BM_OctaveStartup)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

BENCHMARK_MAIN();
