// Sessions own everything a run works on: two of them never see each
// other's signals, variables, parameters or random numbers, also while they
// run at the same time on two threads; Reset brings one back to its start;
// a stop request ends a run between statements or inside a long function.
#include "script/Session.h"
#include "eval/Evaluator.h"
#include "platform/Numbers.h"
#include "platform/RunControl.h"
#include "script/LineList.h"
#include "script/ScriptRunner.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

struct RunResult {
    bool ok;
    int offset;
    std::string output;
    std::string variables;
};

// Empty variables mean the start text from ResetVariables, so assignments do not carry over from
// one call to the next on the same session. Signals do: a later script can use what an earlier one
// created.
RunResult RunIn(TSession& session, const std::string& script, const std::string& variables = "") {
    TLineList list;
    list.SetText(variables.empty() ? ResetVariables(session) : variables);
    RunResult run{false, -1, "", ""};
    run.ok = RunScript(session, script, run.offset, list, run.output);
    run.variables = list.Text();
    return run;
}

// A missing signal gives an empty vector, the same as a signal without samples.
std::vector<double> SamplesOf(const TSession& session, const std::string& name) {
    const Block* b = session.DataManager.FindBlock(name);
    return b == nullptr ? std::vector<double>{}
                        : std::vector<double>(b->Data(), b->Data() + b->GetSize());
}

// Signals, functions with kept parameters, transforms of several sizes in
// both directions, sample references, rnd and variables.
std::string Workload(int seed) {
    // The seed becomes k, which enters the samples and the last expression, so values that leaked
    // between two workloads would change the text they are compared by.
    std::string script = "k = " + std::to_string(seed) + "\n!create(h; 16)\n";
    for (int size : {8, 256, 4096, 65536}) {
        const std::string n = std::to_string(size);
        script += "!create(s" + n + "; " + n + "; 1/8000)\n";
        script += "[s" + n + ":1] = k + rnd(1)\n[s" + n + ":3] = [s" + n + ":1] * 2\n";
        const std::string s = "(s" + n + ")\n";
        script +=
            "!AddVal(s" + n + "; k/7)\n!FFT" + s + "!Hamming" + s + "!TFF" + s + "!Integral" + s;
        script += "!Histogram(h; s" + n + "; 0; -1; 0; 0)\n[s" + n + ":2]\n[h:0]\n";
    }
    // A kernel with a single 1 in its middle leaves the samples as they are.
    script += "!create(kern; 5)\n[kern:2] = 1\n!Convolution(kern; s4096)\n[s4096:3]\nk*rnd(10)\n";
    return script;
}

TEST(Session, ResetGivesTheStartState) {
    SetDecimalSeparator('.');
    TSession fresh;
    TSession used;
    // The script leaves something behind in each part that Reset must restore: a signal, a
    // variable, a draw and kept function parameters.
    ASSERT_TRUE(RunIn(used, "!create(a; 4)\nx = rnd(5)\n!AddVal(a; 3)\n!FFT(a)").ok);
    used.Reset();
    EXPECT_EQ(used.DataManager.GetNames(), "");
    EXPECT_EQ(used.DataManager.GetCurrent(), "0");
    EXPECT_TRUE(used.Variables.empty());
    EXPECT_EQ(used.RandomState, 1u);
    EXPECT_EQ(used.FuncManager.FindFunction("AddVal")->GetParam("value")->AsText(),
              fresh.FuncManager.FindFunction("AddVal")->GetParam("value")->AsText());
    EXPECT_EQ(used.FuncManager.FindFunction("AddVal")->GetParam("target")->GetStr(), "data_1");
    // After the reset it runs as a fresh session does, rnd included.
    const std::string script = "!create(a; 4)\n[a:1] = rnd(9)\n!FFT(a)\n[a:1]\nrnd(3)";
    // Equal output needs the same random state as well, since both the sample and the last line
    // come from rnd.
    EXPECT_EQ(RunIn(used, script).output, RunIn(fresh, script).output);
}

TEST(Session, SessionsAreIndependent) {
    SetDecimalSeparator('.');
    TSession a, b;
    ASSERT_TRUE(RunIn(a, "!create(s; 2)\n!AddVal(s; 5)\nx = 1").ok);
    // Without arguments AddVal falls back on its kept target. In b that is still data_1, which
    // does not exist there; had the parameters been shared, it would be the s that a's run set,
    // and x would print 1.
    const RunResult other = RunIn(b, "x\n!AddVal");
    EXPECT_FALSE(other.ok);
    EXPECT_EQ(other.output, "0\r\nSignal not found: data_1\r\n");
    EXPECT_EQ(SamplesOf(a, "s"), (std::vector<double>{5, 5}));
    EXPECT_EQ(a.FuncManager.FindFunction("AddVal")->GetParam("target")->GetStr(), "s");
}

TEST(Session, TwoSessionsRunAtOnceOnTwoThreads) {
    SetDecimalSeparator('.');
    // The expected text comes from each script run alone in its own session, before a second
    // thread exists.
    const std::string scripts[2] = {Workload(3), Workload(11)};
    std::string expected[2];
    for (int t = 0; t < 2; ++t) {
        TSession alone;
        const RunResult run = RunIn(alone, scripts[t]);
        ASSERT_TRUE(run.ok) << run.output;
        expected[t] = run.output + run.variables;
    }
    std::string got[2][3];
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        // t is captured by value because the loop changes it while the thread may still be
        // starting. Each thread writes only its own row of got, so no lock is needed, and the rows
        // are read after both joins.
        threads.emplace_back([&, t] {
            TSession session;
            for (int round = 0; round < 3; ++round) {
                // Reset puts the random state and the signals back, so that all three rounds must
                // give the same text.
                session.Reset();
                const RunResult run = RunIn(session, scripts[t]);
                got[t][round] = run.output + run.variables;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < 2; ++t)
        for (int round = 0; round < 3; ++round)
            EXPECT_EQ(got[t][round], expected[t]) << t << " " << round;
}

// A request made while nothing runs has to survive the start of RunScript: clearing it there would
// let the script run through.
TEST(Session, AStopRequestedBeforeTheRunStopsAtTheFirstStatement) {
    SetDecimalSeparator('.');
    TSession session;
    session.Control.RequestStop();
    const RunResult run = RunIn(session, "x = 1\n!create(s; 4)");
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(run.offset, 0);
    EXPECT_EQ(run.output, "Stopped\r\n");
    EXPECT_EQ(session.DataManager.GetNames(), "");
}

// The convolution of 1000000 samples with a kernel of 20001 is long enough for a second thread to
// stop it midway.
TEST(Session, AStopInsideAFunctionEndsTheRunAndKeepsWhatRanBefore) {
    SetDecimalSeparator('.');
    TSession session;
    const std::string setup =
        "!create(a; 1000000)\n!create(k; 20001)\n!Fill(a; 1)\n!Fill(k; 0.5)\n";
    ASSERT_TRUE(RunIn(session, setup).ok);
    const std::vector<double> before = SamplesOf(session, "a");
    std::thread stopper([&session] {
        // The fraction stays negative until a function reports progress. A stop requested sooner
        // would end the run at x = 2, with offset 0, and not inside Convolution. The join below
        // relies on that report being made.
        while (session.Control.GetProgress().fraction < 0)
            std::this_thread::yield();
        session.Control.RequestStop();
    });
    const std::string script = "x = 2\n1+1\n!Convolution(k; a)\ny = 3";
    const RunResult run = RunIn(session, script);
    stopper.join();
    EXPECT_FALSE(run.ok);
    // The reported offset is that of the interrupted statement, 10 in this script.
    EXPECT_EQ(run.offset, static_cast<int>(script.find('!')));
    EXPECT_EQ(run.output, "2\r\nStopped\r\n");
    EXPECT_NE(run.variables.find("x=2\r\n"), std::string::npos) << run.variables;
    EXPECT_EQ(run.variables.find("y="), std::string::npos) << run.variables;
    // A stopped function must leave its target as it was, with no partly written result.
    EXPECT_TRUE(SamplesOf(session, "a") == before);
    const TRunControl::Progress p = session.Control.GetProgress();
    // Statements count from 1, so Convolution is the third of four.
    EXPECT_EQ(p.statement, 3);
    EXPECT_EQ(p.statements, 4);
}

} // namespace
