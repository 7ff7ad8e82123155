/*
 * Checks how variables pass between the table in the run state and their text form, one name=value
 * line each. Loading replaces the table and puts the constants back; saving writes the names in
 * byte order with at most 15 significant digits. Evaluate joins both around an expression: it
 * loads the text, computes, then saves into the same string.
 */
#include "EvalFixture.h"

#include "eval/VariableTable.h"
#include "platform/Errors.h"

#include <cmath>

namespace {

const char* const kResetText = "Pi=3.14159265358979\r\ne=2.71828182845905\r\n";

TEST_F(EvalTest, ResetTextHoldsPiAndE) {
    EXPECT_EQ(ResetVariables(m_State), kResetText);
}

TEST_F(EvalTest, EvaluateLoadsAndSavesTheText) {
    std::string text = kResetText;
    TEvaluator evaluator(m_State, "x+1");
    EXPECT_EQ(evaluator.Evaluate(&text), 1.0);
    EXPECT_EQ(text, std::string(kResetText) + "x=0\r\n");
}

// Lines may end in LF, CR LF or a lone CR, and lines without an equals sign are skipped.
TEST_F(EvalTest, LoadReadsLinesAndRestoresConstants) {
    TEvaluator evaluator(m_State);
    evaluator.LoadVariables("b=2\n\r\nA=-1.5E-7\r\njunk\re=5\nPi=0\nc=0.30000000000000004");
    EXPECT_EQ(evaluator.SaveVariables(),
              "A=-1.5E-7\r\nPi=3.14159265358979\r\nb=2\r\nc=0.3\r\ne=2.71828182845905\r\n");
    // The constant returns at full double precision, not as the 15 digits of its saved text.
    EXPECT_EQ(m_State.Variables.at("e").value, 2.718281828459045);
}

TEST_F(EvalTest, LoadFallsBackToTheLeadingNumber) {
    TEvaluator evaluator(m_State);
    evaluator.LoadVariables("x=1,5\ny=2abc\nz=abc\n w =7");
    EXPECT_EQ(m_State.Variables.at("x").value, 1.0);
    EXPECT_EQ(m_State.Variables.at("y").value, 2.0);
    EXPECT_EQ(m_State.Variables.at("z").value, 0.0);
    EXPECT_EQ(m_State.Variables.at("w").value, 7.0);
    SetDecimalSeparator(',');
    evaluator.LoadVariables("x=1,5");
    EXPECT_EQ(m_State.Variables.at("x").value, 1.5);
    // y, z and w from the first load are gone, since each load starts a new table.
    EXPECT_EQ(evaluator.SaveVariables(), "Pi=3,14159265358979\r\ne=2,71828182845905\r\nx=1,5\r\n");
}

TEST_F(EvalTest, ValuesBeyondTheDoubleRangeStayInfiniteFromLoadToLoad) {
    TEvaluator evaluator(m_State);
    evaluator.LoadVariables("x=1E400\ny=-1E400");
    const std::string saved = evaluator.SaveVariables();
    EXPECT_EQ(saved, "Pi=3.14159265358979\r\ne=2.71828182845905\r\nx=INF\r\ny=-INF\r\n");
    TEvaluator(m_State).LoadVariables(saved);
    EXPECT_EQ(m_State.Variables.at("x").value, HUGE_VAL);
    EXPECT_EQ(m_State.Variables.at("y").value, -HUGE_VAL);
}

TEST_F(EvalTest, InvalidNamesInTheTextFailEveryLoad) {
    TEvaluator evaluator(m_State);
    try {
        evaluator.LoadVariables("a=1\nx1=5\nb=2");
        ADD_FAILURE();
    } catch (const MessageError& e) {
        EXPECT_STREQ(e.what(), "Invalid variable name 'x1'");
    }
    // A failed load is not undone: lines before the bad name stay stored, later ones are not read.
    EXPECT_EQ(m_State.Variables.count("a"), 1u);
    EXPECT_EQ(m_State.Variables.count("b"), 0u);
}

TEST_F(EvalTest, NamesSortByteWise) {
    TEvaluator evaluator(m_State);
    evaluator.SetVariable(" a ", 1);
    evaluator.SetVariable("B", 2);
    EXPECT_EQ(evaluator.SaveVariables(),
              "B=2\r\nPi=3.14159265358979\r\na=1\r\ne=2.71828182845905\r\n");
}

TEST_F(EvalTest, FailedEvaluateLeavesTheTextUnchanged) {
    std::string text = "a=1\r\n";
    // The constructor accepts the malformed text; the error comes from Evaluate, before the save
    // that would have added Pi and e to the string.
    TEvaluator evaluator(m_State, "2+");
    EXPECT_THROW(evaluator.Evaluate(&text), MessageError);
    EXPECT_EQ(text, "a=1\r\n");
}

} // namespace
