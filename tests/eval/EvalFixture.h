#pragma once
// A fresh run state for every test: a variable table of e and Pi and the
// random generator at its start.
#include "eval/Evaluator.h"
#include "eval/Random.h"
#include "eval/RunState.h"
#include "platform/Errors.h"
#include "platform/Numbers.h"

#include <gtest/gtest.h>

class EvalTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetDecimalSeparator('.');
        ResetVariables(m_State);
    }
    void TearDown() override { SetDecimalSeparator('.'); }

    // The message of the MessageError that evaluating `text` throws, or
    // "(no error)".
    std::string MessageOf(const std::string& text) {
        try {
            EvaluateText(m_State, text);
        } catch (const MessageError& e) {
            return e.what();
        }
        return "(no error)";
    }

    TRunState m_State;
};
