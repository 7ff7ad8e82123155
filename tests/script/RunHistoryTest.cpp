// A script run as one step of the undo history: whatever the run writes
// (a sample statement, a function writing a range in place, one replacing
// its output whole, commands), Undo gives every signal back bit for bit and
// Redo the run's result, and the step keeps only what the run wrote.
#include "signal/SignalHistory.h"

#include "platform/MemoryBudget.h"
#include "signal/Samples.h"
#include "tests/support/ScriptFixture.h"

#include <cmath>
#include <cstring>
#include <map>
#include <set>

namespace {

// Every signal: its samples bit for bit and its attributes.
using TState = std::map<std::string, std::string>;

TState StateOf(const TDataManager& registry) {
    TState state;
    for (const auto& [name, signal] : registry.Signals()) {
        const Block& b = signal->GetBlock();
        std::string bits(static_cast<std::size_t>(b.GetSize()) * sizeof(double), '\0');
        if (!bits.empty())
            std::memcpy(bits.data(), b.Data(), bits.size());
        state[name] = bits + "|" + std::to_string(b.Start()) + " " + std::to_string(b.Interval()) +
                      " " + b.Unit() + " " + std::to_string(b.Domain()) + " " +
                      std::to_string(b.DoCheckRange());
    }
    return state;
}

// The names of the signals that differ between two states, or are in one
// only; empty when the states are equal.
std::string Differences(const TState& a, const TState& b) {
    std::set<std::string> all;
    for (const auto* state : {&a, &b})
        for (const auto& entry : *state)
            all.insert(entry.first);
    std::string names;
    for (const std::string& name : all) {
        const auto ia = a.find(name);
        const auto ib = b.find(name);
        if (ia == a.end() || ib == b.end() || ia->second != ib->second)
            names += name + " ";
    }
    return names;
}

class RunHistoryTest : public ScriptFixture {
protected:
    void SetUp() override {
        ScriptFixture::SetUp();
        std::vector<double> s(64);
        for (std::size_t i = 0; i < s.size(); ++i)
            s[i] = std::sin(0.3 * static_cast<double>(i)) * 100;
        Make("s", s);
        Make("t", std::vector<double>(s.begin(), s.begin() + 16));
        Make("m", {1, 2, 3});
        Make("h", std::vector<double>(4, 1.5));
    }

    // Runs `script` as one step; true when it ran without failing.
    bool Step(const std::string& script) {
        m_History.Begin(DataManager, "Run");
        const ScriptResult result = Run(script);
        m_History.Commit(DataManager);
        EXPECT_TRUE(result.ok) << script << ": " << result.output;
        return result.ok;
    }

    TSignalHistory m_History{std::size_t(1) << 30};
};

TEST_F(RunHistoryTest, EveryKindOfWriteIsUndoneAndRedoneBitForBit) {
    // In an order in which each runs after the ones before it, too.
    const char* const scripts[] = {
        "[s:3] = 7",                     // a sample statement
        "!Formula(s; y*2+n; 10; 20)",    // a range written in place
        "!Formula(s; y/3+1)",            // the output replaces the block
        "!Fill(s; 5; 2; 6)",             // a range filled
        "!Copy(s; t; 0; 9; 40)",         // a range copied into
        "!Copy(s; s; 0; 20; 5)",         // a copy within the signal
        "!AddVal(s; 1.25)",              // every sample in place
        "!Add(s; t)",                    // from a shorter source
        "!Histogram(h; s; 0; -1; 0; 0)", // samples and attributes
        "!Resample(s; 2)",               // a block of another size
        "!ModPhase(s; m; p)",            // outputs replaced and created
        "!Welch(m; s; 8)",               // an output installed
        "!LowPass(s; 0.1; 3; 1)",        // a filter in place
        "[s:1] = 1\n[s:2] = 2\n!Formula(s; y*3; 0; 5)\n[s:4] = 4\n!Resample(s; 0.5)\n[s:0] = 9",
        "!Formula(s; 0; 0; 5)\n!Formula(s; 1; 3; 9)\n!Formula(s; 2; 1; 12)",
        "!FFT(s)\n!Hamming(s)\n!TFF(s)", // samples, domain, unit
        "!Create(t; 5)\n!Remove(h)",     // commands
    };
    for (const char* script : scripts) {
        SCOPED_TRACE(script);
        const TState before = StateOf(DataManager);
        if (!Step(script))
            continue;
        const TState after = StateOf(DataManager);
        ASSERT_NE(Differences(after, before), "");
        EXPECT_EQ(m_History.Undo(DataManager), "Run");
        EXPECT_EQ(Differences(StateOf(DataManager), before), "");
        EXPECT_EQ(m_History.Redo(DataManager), "Run");
        EXPECT_EQ(Differences(StateOf(DataManager), after), "");
        // Back to the start, for the next script.
        m_History.Undo(DataManager);
    }
    // Twenty steps in a row go back and forth as well.
    std::vector<TState> states{StateOf(DataManager)};
    for (int k = 0; k < 20; ++k) {
        Step(scripts[k % std::size(scripts)]);
        states.push_back(StateOf(DataManager));
    }
    for (int k = 19; k >= 0; --k) {
        m_History.Undo(DataManager);
        EXPECT_EQ(Differences(StateOf(DataManager), states[static_cast<std::size_t>(k)]), "") << k;
    }
    for (int k = 0; k < 20; ++k) {
        m_History.Redo(DataManager);
        EXPECT_EQ(Differences(StateOf(DataManager), states[static_cast<std::size_t>(k) + 1]), "")
            << k;
    }
}

// A step over a long signal keeps what the function wrote: a small range
// costs that range, an output computed aside gives the former block to the
// step, the very block coming back on undo.
TEST_F(RunHistoryTest, ALongSignalCostsOnlyWhatTheFunctionWrites) {
    constexpr int kSize = 10'000'000;
    ASSERT_TRUE(Run("!Create(big; " + std::to_string(kSize) + ")\n!Formula(big; n)").ok);
    const std::size_t signal = std::size_t{kSize} * sizeof(double);

    std::size_t inUse = SampleBytesInUse();
    Step("!Formula(big; -1; 1000; 1099)\n[big:5000] = -2");
    EXPECT_EQ(m_History.Bytes(), 101 * sizeof(double));
    EXPECT_LT(SampleBytesInUse() - inUse, std::size_t{1} << 20);
    m_History.Undo(DataManager);
    EXPECT_EQ(DataManager.FindBlock("big")->At(1050), 1050);
    EXPECT_EQ(DataManager.FindBlock("big")->At(5000), 5000);
    m_History.Redo(DataManager);
    EXPECT_EQ(DataManager.FindBlock("big")->At(1050), -1);

    const double* former = DataManager.FindBlock("big")->Data();
    inUse = SampleBytesInUse();
    Step("!Formula(big; y*2; 0; -1)");
    EXPECT_NE(DataManager.FindBlock("big")->Data(), former);
    EXPECT_EQ(DataManager.FindBlock("big")->At(7), 14);
    // The step holds the former block, counted; the run itself allocated
    // its results and nothing more.
    EXPECT_EQ(m_History.Bytes(), signal + 101 * sizeof(double));
    EXPECT_LE(SampleBytesInUse() - inUse, signal);
    m_History.Undo(DataManager);
    EXPECT_EQ(DataManager.FindBlock("big")->Data(), former);
    EXPECT_EQ(DataManager.FindBlock("big")->At(7), 7);
}

} // namespace
