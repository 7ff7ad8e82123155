// Statement throughput of the script runner: straight-line scripts of
// 100000 statements run through RunScript, and the same scripts run by
// tondra-run as whole processes (start-up included). The counters report
// statements per second.
#include "eval/Evaluator.h"
#include "script/LineList.h"
#include "script/ScriptRunner.h"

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
    for (auto _ : state) {
        TEvaluator reset;
        TLineList variables;
        variables.SetText(reset.SaveVariables());
        std::string output;
        int offset = 0;
        if (!RunScript(script, offset, variables, output))
            state.SkipWithError("the script failed");
        benchmark::DoNotOptimize(output);
    }
    state.SetLabel(kStatementsOf[state.range(0)]);
    state.counters["statements/s"] = benchmark::Counter(
        static_cast<double>(kStatements) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RunScript)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_TondraRunProcess(benchmark::State& state) {
    std::string path = "/tmp/tondra-bench-" + std::to_string(state.range(0)) + ".tnd";
    std::ofstream(path, std::ios::binary) << Repeat(kStatementsOf[state.range(0)]);
    std::string command = std::string(TONDRA_BIN_DIR) + "/tondra-run " + path + " >/dev/null";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("tondra-run failed");
    std::remove(path.c_str());
    state.SetLabel(kStatementsOf[state.range(0)]);
    state.counters["statements/s"] = benchmark::Counter(
        static_cast<double>(kStatements) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TondraRunProcess)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
