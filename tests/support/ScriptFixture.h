#pragma once
// The fixture of the tests that run scripts: a fresh session for each test
// (its registry, functions and variables under their usual names), signals
// from literal samples, and scripts run through the real script runner.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Numbers.h"
#include "script/LineList.h"
#include "script/ScriptRunner.h"
#include "script/Session.h"
#include "tests/support/Expect.h"
#include "tests/support/Signals.h"

struct ScriptResult {
    bool ok;
    std::string output;
};

class ScriptFixture : public ::testing::Test {
protected:
    void SetUp() override {
        SetDecimalSeparator('.');
        ResetVariables(m_Session);
        m_Vars.SetText("");
    }

    Block& Make(const std::string& name, const std::vector<double>& samples,
                TDomain domain = dmTime) {
        return AddSignal(DataManager, name, samples, domain);
    }

    std::vector<double> Samples(const std::string& name) const {
        const Block* b = DataManager.FindBlock(name);
        EXPECT_NE(b, nullptr) << name;
        if (b == nullptr)
            return {};
        return ::Samples(*b);
    }

    ScriptResult Run(const std::string& script) {
        std::string output;
        int offset = 0;
        const bool ok = RunScript(m_Session, script, offset, m_Vars, output);
        return {ok, output};
    }

    TParameter& Param(const std::string& function, const std::string& name) const {
        TFuncBase* f = FuncManager.FindFunction(function);
        EXPECT_NE(f, nullptr) << function;
        TParameter* p = f->GetParam(name);
        EXPECT_NE(p, nullptr) << function << " " << name;
        return *p;
    }

    TSession m_Session;
    TDataManager& DataManager = m_Session.DataManager;
    TFuncManager& FuncManager = m_Session.FuncManager;
    TLineList m_Vars;
};
