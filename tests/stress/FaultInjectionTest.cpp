// Memory running out at every request to the budget in turn, as tondra-run
// meets it: a wave file imported, transformed there and back, convolved
// and exported. Each refusal must end the job with "Out of memory" and
// leave the signals and variables as the statements before it left them and
// the exported file as it was (or, the few the job can do without, leave its
// whole result), nothing counted against the budget once the session is
// gone, and (in the sanitizer build) nothing leaked.
#include "StressFixture.h"

#include "platform/MemoryBudget.h"
#include "platform/RunControl.h"
#include "signal/Block.h"
#include "tests/support/TestFolder.h"
#include "wave/WaveTransfer.h"

#include <cstring>
#include <filesystem>
#include <map>
#include <new>
#include <optional>
#include <vector>

namespace {

namespace fs = std::filesystem;

// What a signal holds, bit for bit.
struct TSignalState {
    std::string unit;
    TDomain domain;
    double start;
    double interval;
    std::vector<double> samples;
    bool operator==(const TSignalState&) const = default;
};
struct TJobState {
    std::map<std::string, TSignalState> signals;
    std::string variables;
    bool operator==(const TJobState&) const = default;
};

TJobState StateOf(const TSession& session, const TLineList& variables) {
    TJobState state;
    for (const auto& [name, signal] : session.DataManager.Signals()) {
        const Block& b = signal->GetBlock();
        state.signals[name] = {b.Unit(), b.Domain(), b.Start(), b.Interval(),
                               std::vector<double>(b.Data(), b.Data() + b.GetSize())};
    }
    state.variables = variables.Text();
    return state;
}

// Imported as s: a transform there and back, a kernel made and applied,
// a formula over the result reading the kernel, its spectrum's magnitude
// and phase into new signals, and one of them removed again.
const char* const kScript = "gain = 0.5\n"
                            "!FFT(s)\n"
                            "!TFF(s)\n"
                            "!create(k; 3)\n"
                            "[k:1] = gain\n"
                            "!Convolution(k; s)\n"
                            "!Formula(s; y*[k:1] + sin(n/8); 0; -1)\n"
                            "!FFT(s)\n"
                            "!ModPhase(s; m; p)\n"
                            "!remove(p)\n"
                            "!TFF(s)\n"
                            "done = 1\n";

// How a job ended: at the first "Out of memory", in which stage, and what
// it left.
struct TJobResult {
    bool outOfMemory = false;
    bool countdownReached = false;
    // 0 the import; k the state after the import and k - 1 statements
    // (the script ran out in statement k, or before any, k = 1); the last
    // the export.
    std::size_t stage = 0;
    TJobState state;
};

class FaultInjectionTest : public StressTest {
protected:
    void SetUp() override {
        StressTest::SetUp();
        // Long enough for the formula to run on the thread pool.
        constexpr int kSamples = 1 << 15;
        TBlock tone(kSamples, 1.0 / 8000, "sec");
        for (int i = 0; i < kSamples; ++i)
            tone.GetBlock().Data()[i] = (i % 16) * 1000.0 - 8000.0;
        ASSERT_TRUE(SaveWaveFile(tone.GetBlock(), m_In.string()));
        TBlock old(16, 1.0 / 8000, "sec");
        old.GetBlock().Data()[3] = 1.0;
        ASSERT_TRUE(SaveWaveFile(old.GetBlock(), m_Out.string()));
        m_OldOut = ReadFile(m_Out);
    }

    // The job as tondra-run runs it, with the countdown at `failAt` (0:
    // off): the import, the script, the export, ending at the first "Out of
    // memory".
    TJobResult RunJob(std::size_t failAt) {
        TJobResult result;
        {
            TSession session;
            TLineList variables;
            variables.SetText(ResetVariables(session));
            std::string output;
            const std::string script = kScript;
            int offset = 0;
            ReleaseTables();
            FailBudgetRequest(failAt);
            try {
                LoadWaveBlockAs(session.DataManager, m_In.string(), "s");
                result.stage = 1;
                EXPECT_TRUE(RunScript(session, script, offset, variables, output)) << output;
                result.stage = Statements(script).size() + 2;
                WriteWaveBlock(*session.DataManager.FindBlock("s"), m_Out.string(), {});
            } catch (const std::bad_alloc&) {
                result.outOfMemory = true;
                if (result.stage == 1)
                    result.stage = std::max(1, session.Control.GetProgress().statement);
            }
            result.countdownReached = BudgetRequestsBeforeFailure() == 0;
            FailBudgetRequest(0);
            result.state = StateOf(session, variables);
        }
        ReleaseTables();
        return result;
    }

    // The state before the import, after it and after each statement, each
    // run on its own.
    std::vector<TJobState> StatesOfTheJob() {
        std::vector<TJobState> states;
        TSession session;
        TLineList variables;
        variables.SetText(ResetVariables(session));
        states.push_back(StateOf(session, variables));
        LoadWaveBlockAs(session.DataManager, m_In.string(), "s");
        states.push_back(StateOf(session, variables));
        for (const std::string& statement : Statements(kScript)) {
            int offset = 0;
            std::string output;
            EXPECT_TRUE(RunScript(session, statement, offset, variables, output)) << output;
            states.push_back(StateOf(session, variables));
        }
        return states;
    }

    // The statements of the script, each run on its own so that the one
    // that ran out is known.
    static std::vector<std::string> Statements(const std::string& script) {
        std::vector<std::string> statements;
        for (std::size_t start = 0, end; (end = script.find('\n', start)) != std::string::npos;
             start = end + 1)
            statements.push_back(script.substr(start, end - start));
        return statements;
    }

    // Only the two wave files are in the folder: no temporary is left.
    std::vector<std::string> FilesInFolder() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_Folder.Path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TTestFolder m_Folder{"faults"};
    const fs::path m_In = m_Folder.Path() / "in.wav";
    const fs::path m_Out = m_Folder.Path() / "out.wav";
    std::string m_OldOut;
};

TEST_F(FaultInjectionTest, EveryRequestRefusedInTurnEndsCleanly) {
    const std::size_t baseline = BudgetBytesInUse();
    const std::vector<TJobState> states = StatesOfTheJob();
    const TJobResult whole = RunJob(0);
    ASSERT_FALSE(whole.outOfMemory);
    ASSERT_EQ(whole.state, states.back());
    const std::string newOut = ReadFile(m_Out);
    ASSERT_NE(newOut, m_OldOut);

    std::size_t failAt = 1, absorbed = 0;
    for (;; ++failAt) {
        WriteFile(m_Out, m_OldOut);
        const TJobResult r = RunJob(failAt);
        if (!r.countdownReached) {
            // The job asked fewer times: it ran to its end.
            EXPECT_FALSE(r.outOfMemory);
            EXPECT_EQ(r.state, states.back());
            EXPECT_EQ(ReadFile(m_Out), newOut);
            break;
        }
        const std::string at =
            "request " + std::to_string(failAt) + ", stage " + std::to_string(r.stage);
        if (r.outOfMemory) {
            ASSERT_LT(r.stage, states.size()) << at;
            EXPECT_TRUE(r.state == states[r.stage]) << at;
            EXPECT_EQ(ReadFile(m_Out), m_OldOut) << at;
        } else {
            // A refusal the job can do without (the import's room for the
            // frames the file claims, which then grows with the frames read)
            // must leave the whole result.
            ++absorbed;
            EXPECT_TRUE(r.state == states.back()) << at << ": refused, and the result differs";
            EXPECT_EQ(ReadFile(m_Out), newOut) << at;
        }
        EXPECT_EQ(FilesInFolder(), (std::vector<std::string>{"in.wav", "out.wav"})) << at;
        EXPECT_EQ(BudgetBytesInUse(), baseline) << at;
        if (HasFailure())
            break;
    }
    // The import, the transform's tables, trees and programs, the script's
    // texts: the job asks the budget many times, and nearly every refusal
    // ends it.
    EXPECT_GT(failAt, 50u);
    EXPECT_LE(absorbed, 2u);
}

} // namespace
