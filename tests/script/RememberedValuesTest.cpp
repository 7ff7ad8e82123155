// Calls that leave out parameters holding remembered values other than their
// defaults: where the editor marks them, and how strict parameters refuse
// them.
#include "tests/support/ScriptFixture.h"

#include "script/RememberedValues.h"

namespace {

class RememberedValuesTest : public ScriptFixture {};

// The remembered-last case: a range clamped to a short signal and stored
// back fills only the start of a longer one, unless strict parameters
// refuse the call.
TEST_F(RememberedValuesTest, StrictParametersRefuseALeftOutRememberedLast) {
    ASSERT_TRUE(Run("!create(a; 100)\n!create(b; 100000)\n!Formula(a; 2; 0; 500)").ok);
    EXPECT_EQ(Param("Formula", "last").GetInt(), 99);

    m_Session.StrictParameters = true;
    const ScriptResult refused = Run("!Formula(b; 2)\n[b:0]");
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(
        refused.output,
        "Formula leaves out last, which keeps 99 from an earlier call (its default is -1)\r\n");
    // Refused before anything was assigned or computed.
    EXPECT_EQ(Param("Formula", "target").GetStr(), "a");
    EXPECT_EQ(Samples("b")[0], 0.0);
    // Given in full, or with its default, the call runs.
    EXPECT_TRUE(Run("!Formula(b; 3; 0; -1)\n!Formula(b; 4)").ok);
    EXPECT_EQ(Samples("b")[50000], 4.0);

    // Off, the defined persistence stays: only 0..99 are filled.
    m_Session.StrictParameters = false;
    ASSERT_TRUE(Run("!Formula(a; 2; 0; 500)\n!Formula(b; 7)").ok);
    EXPECT_EQ(Samples("b")[99], 7.0);
    EXPECT_EQ(Samples("b")[50000], 4.0);
}

TEST_F(RememberedValuesTest, StrictParametersNameTheFirstLeftOutValueOfAnyKind) {
    Make("s", {1, 2});
    Make("t", {1, 2});
    m_Session.StrictParameters = true;
    const struct {
        const char* setUp;
        const char* call;
        const char* output; // empty: the call runs
    } cases[] = {
        {"!Fill(s; 5)", "!Fill(t)",
         "Fill leaves out value, which keeps 5 from an earlier call "
         "(its default is 0)\r\n"},
        {"!Fill(s; 5)", "!Fill(t; 1)", ""},
        {"!Copy(t; s; 1; 1; 0)", "!Copy(t; s)",
         "Copy leaves out first, which keeps 1 from an "
         "earlier call (its default is 0)\r\n"},
        {"!Limit(s; -1; 2.5)", "!Limit(s; 0)",
         "Limit leaves out max, which keeps 2.5 from an "
         "earlier call (its default is 1)\r\n"},
        {"!AddVal(s; 0)", "!AddVal",
         "AddVal leaves out target, which keeps s from an earlier "
         "call (its default is data_1)\r\n"},
        {"!AddVal(s; 0)", "!AddVal(t)", ""},
    };
    for (const auto& c : cases) {
        FuncManager.Reset();
        m_Session.StrictParameters = false;
        ASSERT_TRUE(Run(c.setUp).ok) << c.setUp;
        m_Session.StrictParameters = true;
        const ScriptResult r = Run(c.call);
        EXPECT_EQ(r.output, c.output) << c.call;
    }
}

// The editor's view of the same: the registry's values, changed by each
// earlier call of the script by the texts it gives.
TEST_F(RememberedValuesTest, CallsThatKeepRememberedValues) {
    ASSERT_TRUE(Run("!create(a; 100)\n!Formula(a; 2; 0; 500)").ok);
    const struct {
        const char* script;
        std::vector<std::string> calls; // "offset function name=value@line"
    } cases[] = {
        {"!Formula(b; 2)", {"0 Formula last=99@0"}},
        {"!Formula(b; 2; 0; -1)\n!Formula(c; 3)", {}},
        {"!Fill(b; 5; 3)\n\n!Fill(c)\n!Fill(d; 1)",
         {"16 Fill value=5@1 first=3@1", "25 Fill first=3@1"}},
        {"x=1;!Fill(b; 5)\r\n!Fill(b)", {"17 Fill value=5@1"}},
        {"!Formula(b; 2; (1; 2)", {}},
        {"!create(s; 4)\n!nosuch(s)", {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> calls;
        for (const TRememberedCall& call : RememberedCalls(c.script, FuncManager)) {
            std::string text = std::to_string(call.offset) + " " + call.function;
            for (const TRememberedValue& kept : call.kept)
                text += " " + kept.name + "=" + kept.value + "@" + std::to_string(kept.setOnLine);
            calls.push_back(text);
        }
        EXPECT_EQ(calls, c.calls) << c.script;
    }
}

} // namespace
