#pragma once
// A fresh start for every test: no signals, the variables list after a
// reset, the default memory budget; and a script runner that reports all
// the run gave back.
#include "eval/Evaluator.h"
#include "platform/Numbers.h"
#include "script/LineList.h"
#include "script/ScriptRunner.h"
#include "signal/DataManager.h"
#include "signal/Fft.h"
#include "signal/Samples.h"

#include <gtest/gtest.h>

#include <string>

class StressTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetDecimalSeparator('.');
        m_Vars.SetText(TEvaluator().SaveVariables());
        ClearSignals();
    }
    void TearDown() override {
        ClearSignals();
        SetSampleBudget(0);
    }

    static void ClearSignals() {
        while (!DataManager.Signals().empty())
            DataManager.RemoveSignal(DataManager.Signals().begin()->first);
        ReleaseTables();
    }

    // Runs `script`; true when every statement succeeded.
    bool Run(const std::string& script) {
        int offset = 0;
        return RunScript(script, offset, m_Vars, m_Output);
    }

    TLineList m_Vars;
    std::string m_Output;
};
