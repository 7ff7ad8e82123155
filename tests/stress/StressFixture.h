#pragma once
// A fresh session for every test (no signals, the variables list after a
// reset), no cached transform tables and the default memory budget; and a
// script runner that reports all the run gave back.
#include "eval/Evaluator.h"
#include "platform/Numbers.h"
#include "script/LineList.h"
#include "script/ScriptRunner.h"
#include "script/Session.h"
#include "signal/Fft.h"
#include "signal/Samples.h"

#include <gtest/gtest.h>

#include <string>

class StressTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetDecimalSeparator('.');
        m_Vars.SetText(ResetVariables(m_Session));
        ReleaseTables();
    }
    void TearDown() override {
        DataManager.Clear();
        ReleaseTables();
        SetSampleBudget(0);
    }

    // Runs `script`; true when every statement succeeded.
    bool Run(const std::string& script) {
        int offset = 0;
        return RunScript(m_Session, script, offset, m_Vars, m_Output);
    }

    TSession m_Session;
    TDataManager& DataManager = m_Session.DataManager;
    TLineList m_Vars;
    std::string m_Output;
};
