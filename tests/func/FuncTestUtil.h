#pragma once
// The fixture of the function library tests: a fresh session for each test
// (its registry, functions and variables under their usual names), signals
// from literal samples, and scripts run through the real script runner.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Numbers.h"
#include "script/LineList.h"
#include "script/ScriptRunner.h"
#include "script/Session.h"

struct ScriptResult {
    bool ok;
    std::string output;
};

class FuncTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetDecimalSeparator('.');
        TEvaluator reset(m_Session);
        m_Vars.SetText("");
    }

    Block& Make(const std::string& name, const std::vector<double>& samples,
                TDomain domain = dmTime) {
        auto signal = std::make_unique<TBlock>(static_cast<int>(samples.size()), 1.0, "sec");
        Block& b = signal->GetBlock();
        for (int i = 0; i < b.GetSize(); ++i)
            b.At(i) = samples[static_cast<std::size_t>(i)];
        b.Domain() = domain;
        DataManager.AddSignal(signal.release(), name);
        return b;
    }

    std::vector<double> Samples(const std::string& name) const {
        const Block* b = DataManager.FindBlock(name);
        EXPECT_NE(b, nullptr) << name;
        if (b == nullptr)
            return {};
        return std::vector<double>(b->Data(), b->Data() + b->GetSize());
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

// Element-wise comparison within an absolute tolerance.
inline void ExpectNear(const std::vector<double>& actual, const std::vector<double>& expected,
                       double tolerance, const std::string& what) {
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (std::size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << what << " at " << i;
}
