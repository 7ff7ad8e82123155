#pragma once
// A fresh variable table (e and Pi) and the random generator as at program
// start, for every test.
#include "eval/Evaluator.h"
#include "eval/Random.h"
#include "eval/VariableTable.h"
#include "platform/Errors.h"
#include "platform/Numbers.h"

#include <gtest/gtest.h>

class EvalTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetDecimalSeparator('.');
        TEvaluator reset;
        RandomState() = 1;
    }
    void TearDown() override { SetDecimalSeparator('.'); }

    // The message of the MessageError that evaluating `text` throws, or
    // "(no error)".
    static std::string MessageOf(const std::string& text) {
        try {
            EvaluateText(text);
        } catch (const MessageError& e) {
            return e.what();
        }
        return "(no error)";
    }
};
