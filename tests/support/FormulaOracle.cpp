/*
 * Runs one expression by different routes from the same start and reports the first thing in which
 * the outcomes differ. ByFormula and ByStatements each prepare a new state with Start and turn the
 * run into an Outcome; Difference compares two of these. CompareWithStatements holds both against
 * the tree, while ComparePoolWithOneThread compares two !Formula runs that differ in the thread
 * count alone.
 */
#include "tests/support/FormulaOracle.h"

#include "eval/Evaluator.h"
#include "eval/RunState.h"
#include "platform/Errors.h"
#include "platform/Text.h"
#include "platform/ThreadPool.h"
#include "script/Session.h"
#include "signal/Block.h"
#include "signal/DataManager.h"
#include "tests/support/TreeOracle.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <limits>
#include <vector>

namespace {

constexpr int kFirst = 3;
// Start and interval are exact in binary, so x has no rounding error: sample 3 lies at -0.25 + 3 /
// 64 = -0.203125.
constexpr double kStart = -0.25;
constexpr double kInterval = 1.0 / 64;
constexpr int kLongSamples = 20000;

// How a run ended: the values, or the failure's kind and message.
struct Outcome {
    // Empty after a failure, whichever route was taken.
    std::vector<double> values;
    std::string failure; // "" on success
    uint64_t randomState = 0;
    std::string table; // every variable but x, n and y, by bits
};

// The prefix keeps the two kinds apart even when their messages are equal. An exception of another
// type is not turned into text and leaves the comparison.
std::string Failure(const std::exception_ptr& thrown) {
    try {
        std::rethrow_exception(thrown);
    } catch (const MessageError& e) {
        return std::string("statement failure: ") + e.what();
    } catch (const PlatformError& e) {
        return std::string("platform error: ") + e.what();
    }
}

// Values are written as their 64 bits in hex, so that -0.0 (8000000000000000) differs from 0.0.
std::string TableText(const TRunState& state) {
    std::string text;
    for (const auto& [name, variable] : state.Variables) {
        // ByStatements sets these three itself for each sample, so their final values say nothing
        // about the expression.
        if (name == "x" || name == "n" || name == "y")
            continue;
        char line[64];
        std::snprintf(line, sizeof line, "=%016llx\n",
                      static_cast<unsigned long long>(std::bit_cast<uint64_t>(variable.value)));
        text += name + line;
    }
    return text;
}

// Cycles through 19 values; every second cycle is scaled by -1/3, so k = 2 gives 1 and k = 21
// gives -1/3. Without `huge`, magnitudes from 1e100 up become 1e3: k = 6 gives 1000 instead of
// -1e300.
double SampleOfS(int k, bool huge = true) {
    static const double kValues[] = {0.0,   -0.0,    1.0,  -2.5, 0.1,  1e-310,    -1e300,
                                     1e300, 3.0,     -7.0, 0.5,  1e-5, 12345.678, -1e-20,
                                     255.0, 65536.0, 1e15, -0.3, 2.0};
    constexpr int kCount = static_cast<int>(std::size(kValues));
    const double value = kValues[k % kCount];
    return (huge || std::fabs(value) < 1e100 ? value : 1e3) *
           (k / kCount % 2 == 0 ? 1.0 : -1.0 / 3.0);
}

// The fixed start, on a fresh state.
void Start(TRunState& state, bool strict) {
    state.ResetRunState();
    state.StrictNames = strict;
    // 605 samples, of which 3 .. 602 are evaluated: three before the range and two after it remain
    // as neighbours.
    auto* s = new TBlock(kFirst + kOracleSamples + 2, kInterval, "sec");
    s->GetBlock().Start() = kStart;
    for (int k = 0; k < s->GetBlock().GetSize(); ++k)
        s->GetBlock().At(k) = SampleOfS(k);
    state.DataManager.AddSignal(s, "s");
    auto* t = new TBlock(5, 1.0, "sec");
    for (int k = 0; k < 5; ++k)
        t->GetBlock().At(k) = 10.0 * k - 15.0;
    state.DataManager.AddSignal(t, "t");
    // A long signal whose huge values come late only, so that a failure
    // may lie in any block.
    auto* l = new TBlock(kLongSamples, kInterval, "sec");
    // 20000 * 3 / 4 = 15000, so huge values are possible from sample 15001 on.
    for (int k = 0; k < kLongSamples; ++k)
        l->GetBlock().At(k) = SampleOfS(k, k > kLongSamples * 3 / 4);
    state.DataManager.AddSignal(l, "l");
    ResetVariables(state);
    state.Variables["a"].value = 2.5;
    state.Variables["b"].value = -3.0;
    state.Variables["z"].value = 0.0;
    // The same seed for each run; otherwise random draws, and the states compared afterwards,
    // would differ between routes.
    state.RandomState = 20261221;
}

// !Formula on samples first .. last of `signal`.
Outcome ByFormula(const std::string& expression, bool strict, const char* signal = "s",
                  int first = kFirst, int last = kFirst + kOracleSamples - 1) {
    TSession session;
    Start(session, strict);
    TFuncBase& formula = *session.FuncManager.FindFunction("Formula");
    formula.SetParamAt(0, signal);
    formula.SetParamAt(1, expression);
    formula.SetParamAt(2, std::to_string(first));
    formula.SetParamAt(3, std::to_string(last));
    Outcome outcome;
    try {
        // A failure can be returned as false or thrown. The returned one gets the same prefix as a
        // MessageError, so that it compares equal to the same failure thrown by a statement.
        if (formula.Execute()) {
            const Block& s = *session.DataManager.FindBlock(signal);
            // `last` is inclusive, hence the + 1: 3 .. 602 gives 600 values.
            outcome.values.assign(s.Data() + first, s.Data() + last + 1);
        } else {
            outcome.failure = "statement failure: " + formula.GetMessage();
        }
    } catch (...) {
        outcome.failure = Failure(std::current_exception());
    }
    outcome.randomState = session.RandomState;
    outcome.table = TableText(session);
    return outcome;
}

// One statement per sample, run by the executor (`byTree` false) or by
// the tree oracle.
Outcome ByStatements(const std::string& expression, bool strict, bool byTree) {
    // One state serves all samples, so what a statement changes in the variables or the random
    // state is seen by the next one.
    TRunState state;
    Start(state, strict);
    const Block& s = *state.DataManager.FindBlock("s");
    Outcome outcome;
    try {
        for (int k = kFirst; k < kFirst + kOracleSamples; ++k) {
            // Computed from k each time instead of adding the interval repeatedly, which could
            // gather rounding errors.
            state.Variables["x"].value = s.Start() + static_cast<double>(k) * s.Interval();
            state.Variables["n"].value = k;
            state.Variables["y"].value = s.At(k);
            outcome.values.push_back(byTree ? TreeStatement(state, expression)
                                            : TEvaluator(state, expression).Evaluate());
        }
    } catch (...) {
        outcome.failure = Failure(std::current_exception());
        // Difference indexes b.values by the length of a.values, so two runs with the same failure
        // must both hold none; ByFormula stores its values only on success.
        outcome.values.clear();
    }
    outcome.randomState = state.RandomState;
    outcome.table = TableText(state);
    return outcome;
}

} // namespace

// "" when the two agree, otherwise what differed.
std::string Difference(const Outcome& a, const Outcome& b, const char* aName, const char* bName,
                       int first) {
    // Checked first: only runs that ended alike have the same number of values to compare.
    if (a.failure != b.failure)
        return Format("%s give '%s', %s '%s'", aName, a.failure.c_str(), bName, b.failure.c_str());
    for (std::size_t i = 0; i < a.values.size(); ++i)
        if (std::bit_cast<uint64_t>(a.values[i]) != std::bit_cast<uint64_t>(b.values[i]))
            return Format("sample %d: %s give %.17g, %s %.17g", first + static_cast<int>(i), aName,
                          a.values[i], bName, b.values[i]);
    if (a.randomState != b.randomState)
        return "the random states differ";
    if (a.table != b.table)
        return Format("the variable tables differ: %s\n%s%s\n%s", aName, a.table.c_str(), bName,
                      b.table.c_str());
    return "";
}

std::string Named(const std::string& expression, bool strict, const std::string& difference) {
    if (difference.empty())
        return "";
    return "'" + expression + "'" + (strict ? " (strict names)" : "") + ": " + difference;
}

std::string CompareWithStatements(const std::string& expression, bool strict) {
    // The tree's outcome is the reference for both comparisons, so it is computed once. !Formula
    // runs only when the statements already agree.
    const Outcome tree = ByStatements(expression, strict, true);
    std::string difference =
        Difference(ByStatements(expression, strict, false), tree, "statements", "the tree", kFirst);
    if (difference.empty())
        difference = Difference(ByFormula(expression, strict), tree, "blocks", "the tree", kFirst);
    return Named(expression, strict, difference);
}

std::string ComparePoolWithOneThread(const std::string& expression, bool strict) {
    constexpr int kLongFirst = 5;
    constexpr int kLongLast = kLongSamples - 6;
    const Outcome pool = ByFormula(expression, strict, "l", kLongFirst, kLongLast);
    // The count is changed for the second run only and then put back, so that later comparisons
    // use the pool again.
    const int threads = ThreadCount();
    SetThreadCount(1);
    const Outcome one = ByFormula(expression, strict, "l", kLongFirst, kLongLast);
    SetThreadCount(threads);
    return Named(expression, strict, Difference(pool, one, "the pool", "one thread", kLongFirst));
}
