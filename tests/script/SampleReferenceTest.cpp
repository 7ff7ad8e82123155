#include "eval/Evaluator.h"
#include "platform/Numbers.h"
#include "script/LineList.h"
#include "script/ScriptRunner.h"
#include "script/Session.h"

#include <gtest/gtest.h>

namespace {

class SampleReferenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetDecimalSeparator('.');
        m_Vars.SetText(ResetVariables(m_Session));
        auto* s = new TBlock(4, 1.0, "sec");
        for (int i = 0; i < 4; ++i)
            s->GetBlock().At(i) = 10.0 * i;
        DataManager.AddSignal(s, "s");
    }

    std::string Run(const std::string& script, bool expectOk = true) {
        std::string output;
        int offset = 0;
        EXPECT_EQ(RunScript(m_Session, script, offset, m_Vars, output), expectOk) << script;
        return output;
    }

    TSession m_Session;
    TDataManager& DataManager = m_Session.DataManager;
    TLineList m_Vars;
};

TEST_F(SampleReferenceTest, ReadsAndWritesSamples) {
    EXPECT_EQ(Run("[s:2.9]; [s:1]+1; i=3; [s:i]"), "20\r\n11\r\n30\r\n");
    EXPECT_EQ(Run("[s:0] = 5\n[s:0]"), "5\r\n");
    EXPECT_EQ(m_Vars.Text().find('['), std::string::npos);
    EXPECT_EQ(DataManager.FindBlock("s")->At(0), 5.0);
}

TEST_F(SampleReferenceTest, TheIndexIsEvaluatedAgainstThePreviousStatement) {
    // The index is read while the statement is parsed, before the statement
    // loads the variables text: i is 1 there, then 2 inside the expression.
    EXPECT_EQ(Run("i=1\n[s:i]+i"), "11\r\n");
}

TEST_F(SampleReferenceTest, AnIndexIsEvaluatedBeforeALaterParseError) {
    // The draw of the index is taken, then the text fails to parse; an
    // index out of range fails only where the sample is read, so the parse
    // error comes first.
    EXPECT_EQ(Run("[s:rnd(4)] 3", false), "Cannot parse 3\r\n");
    EXPECT_EQ(m_Session.RandomState, 22695478u);
    EXPECT_EQ(Run("[s:9] 3", false), "Cannot parse 3\r\n");
    EXPECT_EQ(Run("[s:1+] 3", false), "Missing operand of '+'\r\n");
}

TEST_F(SampleReferenceTest, BadReferencesFailTheStatement) {
    struct Case {
        const char* script;
        const char* output;
    };
    const Case cases[] = {
        {"[s:-1]", "Sample index -1 is out of range: signal 's' has 4 samples\r\n"},
        {"[s:4] = 1", "Sample index 4 is out of range: signal 's' has 4 samples\r\n"},
        {"[s:4294967297]", "Sample index 4294967297 is out of range: signal 's' has 4 samples\r\n"},
        {"[nosig:0]", "The signal 'nosig' does not exist\r\n"},
        {"[ s:1]", "The signal ' s' does not exist\r\n"},
        {"[s:]", "Not an expression\r\n"},
        {"[s:[t:0]]", "Invalid variable name '[t:0'\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Run(c.script, false), c.output) << c.script;
    EXPECT_EQ(DataManager.FindBlock("s")->At(0), 0.0);
}

TEST_F(SampleReferenceTest, VariablesTextLinesMayWriteSamples) {
    m_Vars.SetText("[s:1]=7\r\n");
    EXPECT_EQ(Run("[s:1]"), "7\r\n");
}

} // namespace
