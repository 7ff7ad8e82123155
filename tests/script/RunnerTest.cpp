/*
 * Scripts go through RunScript as text, and the tests compare what comes back: success, printed
 * output, the offset of a failure and the variables list afterwards. Run keeps one session and one
 * list between calls, so a later script sees what an earlier one assigned until SetUp puts the
 * variables back. SetUp itself does not clear signals or set StrictNames; the test that uses them
 * does both by hand.
 */
#include "eval/Evaluator.h"
#include "platform/Errors.h"
#include "platform/Numbers.h"
#include "script/LineList.h"
#include "script/ScriptRunner.h"
#include "script/Session.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const char* const kResetText = "Pi=3.14159265358979\r\ne=2.71828182845905\r\n";

struct RunResult {
    bool ok;
    std::string output;
    int offset;
    std::string variables;
};

class RunnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetDecimalSeparator('.');
        ResetVariables(m_Session);
        m_Vars.SetText(kResetText);
    }

    // On success the offset is replaced by -1, so the tables can compare it without depending on
    // what RunScript left in the argument.
    RunResult Run(const std::string& script) {
        std::string output;
        int offset = -1;
        bool ok = RunScript(m_Session, script, offset, m_Vars, output);
        return {ok, output, ok ? -1 : offset, m_Vars.Text()};
    }

    TSession m_Session;
    // This refers into m_Session, so m_Session has to be declared first.
    TDataManager& DataManager = m_Session.DataManager;
    TLineList m_Vars;
};

struct Case {
    const char* script;
    bool ok;
    const char* output;
    int offset;
};

// A failed statement is reported at the character after its separator, leading spaces included:
// "2\n  !show(x)" gives 2, not 4. Bracket errors point into the text instead: the stray bracket in
// "a=1\nb=)" is at 6, while an unclosed one gives the last character reached, 3 in "a=(1".
TEST_F(RunnerTest, StatementsSplitRunAndReport) {
    const Case cases[] = {
        {"2+3", true, "5\r\n", -1},
        {"1/3", true, "0.333333\r\n", -1},
        {"1000000", true, "1e+06\r\n", -1},
        {"x = 2*Pi", true, "", -1},
        {"", true, "", -1},
        {";;\r\n\n;", true, "", -1},
        {"\n\n;2;3", true, "2\r\n3\r\n", -1},
        {"x=3\nx", true, "3\r\n", -1},
        {"x", true, "0\r\n", -1},
        {"(1+\n2)*2", true, "6\r\n", -1},
        {"# note\n2", true, "2\r\n", -1},
        {"#x=1;y=2\nx+y", true, "0\r\n", -1},
        {"a=1 # note", false, "Invalid variable name '#'\r\n", 0},
        {"a=1; # note", false, "Invalid variable name '#'\r\n", 4},
        {"a=1; \nb=2", false, "Not an expression\r\n", 4},
        {"a=1\nq=unknownfn(2)\nb=2", false, "Unknown function unknownfn\r\n", 4},
        {"2\n  !show(x)", false, "2\r\nUnknown function !show\r\n", 2},
        {"=5", false, "Invalid variable name ''\r\n", 0},
        {")", false, "Internal brackets stack underflow", 0},
        {"(]", false, "Unexpected closing bracket", 1},
        {"2;(}", false, "Unexpected closing bracket", 3},
        {"a=(1", false, "Unmatching braces\r\n", 3},
        {"a=(1 #)", false, "Unmatching braces\r\n", 5},
        {"a=1\nb=)", false, "Internal brackets stack underflow", 6},
        {"a=1\nb=sqrt(", false, "Unmatching braces\r\n", 10},
    };
    for (const auto& c : cases) {
        // Without this reset the case "x" would print the 3 that the case before it assigned, not
        // 0.
        SetUp();
        RunResult r = Run(c.script);
        EXPECT_EQ(r.ok, c.ok) << c.script;
        EXPECT_EQ(r.output, c.output) << c.script;
        EXPECT_EQ(r.offset, c.offset) << c.script;
    }
}

TEST_F(RunnerTest, AssignmentsPersistThroughTheVariablesList) {
    RunResult r = Run("a=1;b=2\nc=a+b");
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.variables, "Pi=3.14159265358979\r\na=1\r\nb=2\r\nc=3\r\ne=2.71828182845905\r\n");

    r = Run("x=0.1+0.2\ny=x-0.3\ne=5");
    // In doubles 0.1+0.2-0.3 is about 5.6e-17. The result is exactly 0 because x passes through
    // the list as text, rounded, between the two statements.
    EXPECT_NE(r.variables.find("y=0\r\n"), std::string::npos);
    EXPECT_NE(r.variables.find("e=5\r\n"), std::string::npos);
    // The list still holds e=5 here, yet the new run reads e as the constant.
    EXPECT_EQ(Run("e").output, "2.71828\r\n");
}

// Brackets are matched over the whole script before the first statement runs, so even the valid
// a=1 in front of the error leaves no trace in the list.
TEST_F(RunnerTest, BracketErrorsRunNothingAndKeepTheList) {
    for (const char* script : {"a=1;(]", "a=1\n)", "a=1\nb=(2"}) {
        SetUp();
        RunResult r = Run(script);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.variables, kResetText) << script;
    }
}

TEST_F(RunnerTest, AFailedStatementKeepsWhatRanBefore) {
    RunResult r = Run("a=1\nb=zz(1)\nc=2");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.offset, 4);
    EXPECT_NE(r.variables.find("a=1"), std::string::npos);
    EXPECT_EQ(r.variables.find("c="), std::string::npos);
}

// Under strict names a name the variables list does not give a value fails
// its statement wherever an expression reads it; off, it reads 0 and joins
// the list.
TEST_F(RunnerTest, StrictNamesFailTheStatementThatReadsAnUnknownName) {
    const Case cases[] = {
        {"x = zz + 1", false, "zz is not defined\r\n", 0},
        {"a=1\nb=a+1\nb", true, "2\r\n", -1},
        {"e*Pi", true, "8.53973\r\n", -1},
        {"!create(s; 4)\n[s:1] = 3\n[s:zz]", false, "zz is not defined\r\n", 24},
        {"!create(s; nn)", false, "nn is not defined\r\n", 0},
        {"!create(s; 8)\n!Formula(s; y + n*k)", false, "k is not defined\r\n", 14},
        {"!create(s; 8)\n!Formula(s; x + n + y)", true, "", -1},
        {"x = x + 1", false, "x is not defined\r\n", 0},
        {"2/0 + q", false, "q is not defined\r\n", 0},
    };
    for (const auto& c : cases) {
        SetUp();
        // Signals outlive SetUp, so s from one case would still exist in the next.
        DataManager.Clear();
        m_Session.StrictNames = true;
        RunResult r = Run(c.script);
        EXPECT_EQ(r.ok, c.ok) << c.script;
        EXPECT_EQ(r.output, c.output) << c.script;
        EXPECT_EQ(r.offset, c.offset) << c.script;
        // A refused name must not join the list, or the next read of it would pass as defined.
        EXPECT_EQ(r.variables.find("zz="), std::string::npos) << c.script;
    }
    // The commands before the first expression statement read the list too.
    SetUp();
    m_Vars.SetText("n=4\r\n");
    EXPECT_TRUE(Run("!create(s; n)").ok);
    ASSERT_NE(DataManager.FindBlock("s"), nullptr);
    EXPECT_EQ(DataManager.FindBlock("s")->GetSize(), 4);
    // The script names no variable, so this error can only come from reading the list itself.
    m_Vars.SetText("n1=4\r\n");
    EXPECT_EQ(Run("!create(s; 2)").output, "Invalid variable name 'n1'\r\n");

    m_Session.ResetRunState();
    EXPECT_TRUE(m_Session.StrictNames);
    m_Session.StrictNames = false;
    // The list was last set to n1=4, which the run above refused; SetUp puts usable text back.
    SetUp();
    RunResult r = Run("x = zz + 1");
    EXPECT_TRUE(r.ok);
    EXPECT_NE(r.variables.find("zz=0\r\n"), std::string::npos);
}

TEST_F(RunnerTest, BracketDepthLimitIs999) {
    std::string deep = std::string(999, '(') + "1" + std::string(999, ')');
    EXPECT_EQ(Run(deep).output, "1\r\n");
    // The bracket that exceeds the limit is the 1000th, at offset 999.
    RunResult r = Run(std::string(1000, '(') + "1" + std::string(1000, ')'));
    EXPECT_EQ(r.output, "Internal brackets stack overflow");
    EXPECT_EQ(r.offset, 999);
}

// 10^400 is beyond the range of a double, about 1.8e308. The error leaves RunScript as an
// exception, so the output and the list must already be up to date when it is thrown.
TEST_F(RunnerTest, ThePlatformErrorEndsTheRunButKeepsOutputAndVariables) {
    std::string output;
    int offset = 0;
    try {
        RunScript(m_Session, "a=5\n2\nb=10^400\nc=1", offset, m_Vars, output);
        FAIL();
    } catch (const PlatformError& e) {
        EXPECT_STREQ(e.what(), "Floating point overflow");
    }
    EXPECT_EQ(output, "2\r\n");
    EXPECT_NE(m_Vars.Text().find("a=5\r\n"), std::string::npos);
    EXPECT_EQ(m_Vars.Text().find("c="), std::string::npos);
}

// The same text must be evaluated anew each time: x starts at 0 and three equal statements bring
// it to 3.
TEST_F(RunnerTest, RepeatedStatementsSeeTheirOwnState) {
    EXPECT_EQ(Run("x=x+1\nx=x+1\nx=x+1\nx").output, "3\r\n");
    EXPECT_EQ(Run("1,5").output, "1\r\n");
    // The separator changes how the same text is read, so a result from before the change must not
    // be reused. The printed value keeps its point.
    SetDecimalSeparator(',');
    EXPECT_EQ(Run("1,5").output, "1.5\r\n");
    SetDecimalSeparator('.');
    EXPECT_EQ(Run("q=zz(1)").output, "Unknown function zz\r\n");
    EXPECT_EQ(Run("q=zz(1)").output, "Unknown function zz\r\n");
}

TEST_F(RunnerTest, TheScriptEndsAtAZeroCharacter) {
    // The explicit length carries the zero into the string; a construction from the pointer alone
    // would stop before it.
    EXPECT_EQ(Run(std::string("1\n2\0\n3", 5)).output, "1\r\n2\r\n");
}

// The loop appends 499999 additions, so a parser that recursed once for each + would go that deep.
TEST_F(RunnerTest, AMegabyteStatementRuns) {
    std::string script = "s=0";
    while (script.size() < 1000000)
        script += "+1";
    EXPECT_TRUE(Run(script + "\ns").ok);
}

} // namespace
