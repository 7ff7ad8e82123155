// The "!" commands through the script runner: create, remove, show and
// function calls with their messages.
#include "tests/support/ScriptFixture.h"

#include "platform/Errors.h"
#include "script/Commands.h"
#include "tests/support/RecordingUserInterface.h"

namespace {

class CommandsTest : public ScriptFixture {};

using Samples_t = std::vector<double>;

// The text starts after the opening parenthesis and ends at the first closing one that has no
// partner, so "tail" and " y)" are dropped. Semicolons inside inner parentheses do not separate:
// "((1); (2))" stays one parameter. Empty parameters are kept as empty strings.
TEST(SplitParameters, CountsParenthesesInsideParameters) {
    struct Case {
        const char* text;
        std::vector<std::string> params;
    };
    const Case cases[] = {
        {"s; 4)", {"s", "4"}},
        {")", {""}},
        {" a ;; b )tail", {"a", "", "b"}},
        {"s; (1+2)*4)", {"s", "(1+2)*4"}},
        {"s; ((1); (2)); x) y)", {"s", "((1); (2))", "x"}},
        {"s;\r\n 100)", {"s", "100"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitParameters(c.text), c.params) << c.text;
    // In "s; (1+2)" the only closing parenthesis belongs to the inner pair, so the list itself is
    // never closed. The message quotes the text unchanged.
    for (const char* text : {"", "s; 4", "s; (1+2)", "((x)"}) {
        try {
            SplitParameters(text);
            ADD_FAILURE() << text;
        } catch (const MessageError& e) {
            EXPECT_EQ(e.what(), "Wrong function parameters '" + std::string(text) + "'");
        }
    }
}

// Without further parameters the interval is 1 and the unit "sec". Sizes are expressions whose
// fraction is dropped: 2.9 gives 2, and 2147483647/2^20, just under 2048, gives 2047. A fifth
// parameter is ignored.
TEST_F(CommandsTest, CreateRegistersZeroSamplesWithIntervalAndUnit) {
    struct Case {
        const char* script;
        int size;
        double interval;
        const char* unit;
    };
    const Case cases[] = {
        {"!CREATE(s; 4)", 4, 1.0, "sec"},
        {"!create(s;4)", 4, 1.0, "sec"},
        {"!create(s; 8; 1/8000; ms)", 8, 0.000125, "ms"},
        {"!create(s; 2.9)", 2, 1.0, "sec"},
        {"!create(s; (1+2)*4)", 12, 1.0, "sec"},
        {"!create(s; n*2; 1; a; extra)", 6, 1.0, "a"},
        {"!Create ( s ; 2147483647/2^20 )", 2047, 1.0, "sec"},
    };
    for (const Case& c : cases) {
        // Signals of the previous case would break the count of one below.
        DataManager.Clear();
        // The first line defines n for the case whose size is n*2, which is 6.
        EXPECT_TRUE(Run(std::string("n=3\n") + c.script).ok) << c.script;
        const Block* b = DataManager.FindBlock("s");
        // Has to be an ASSERT, since the block is dereferenced below.
        ASSERT_NE(b, nullptr) << c.script;
        EXPECT_EQ(Samples("s"), Samples_t(static_cast<std::size_t>(c.size), 0.0)) << c.script;
        // Exact comparison works: 1/8000 and the literal 0.000125 round to the same double.
        EXPECT_EQ(b->Interval(), c.interval) << c.script;
        EXPECT_EQ(b->Unit(), c.unit) << c.script;
        EXPECT_EQ(DataManager.GetCurrent(), "s");
        EXPECT_EQ(DataManager.Signals().size(), 1u);
    }
}

// The leading "1" prints a line of its own, which shows that a message is added to earlier output
// and does not replace it. 4294967299 is 2^32 + 3, so cutting it to 32 bits would have made a
// valid size of 3. A failed command leaves no signal behind.
TEST_F(CommandsTest, CommandFailuresAppendTheirMessage) {
    struct Case {
        const char* script;
        const char* output;
    };
    const Case cases[] = {
        {"!create", "Parameters of Create() are missing.\r\n"},
        {"!create(s)", "Signal size is not specified\r\n"},
        {"!create(s; 0.5)", "Illegal signal size\r\n"},
        {"!create(s; -3)", "Illegal signal size\r\n"},
        {"!create(s; 2147483648)", "Illegal signal size\r\n"},
        // A size beyond the integer range is refused, not cut to its low bits.
        {"!create(s; 4294967299)", "Illegal signal size\r\n"},
        {"!create(s; 0-4294967295)", "Illegal signal size\r\n"},
        {"!create(s; 4; ; Hz)", "Not an expression\r\n"},
        {"!remove", "Signal name for Remove() is missing.\r\n"},
        {"!SHOW", "Signal name for Show() is missing.\r\n"},
        {"!fft(s)", "Unknown signal function 'fft'.\r\n"},
        {"!", "Unknown signal function ''.\r\n"},
        {"! Sqrt (s; x)", "Can't assign x to parameter 2, function Sqrt\r\n"},
        {"!AddVal(s; 1+)", "Missing operand of '+'\r\n"},
    };
    for (const Case& c : cases) {
        DataManager.Clear();
        const ScriptResult r = Run(std::string("1\n") + c.script);
        EXPECT_FALSE(r.ok) << c.script;
        EXPECT_EQ(r.output, std::string("1\r\n") + c.output) << c.script;
        EXPECT_TRUE(DataManager.Signals().empty()) << c.script;
    }
}

TEST_F(CommandsTest, ParameterListWithoutClosingParenthesis) {
    // The runner only passes balanced statements; an unbalanced list reaches
    // the command directly.
    std::string output = "x\r\n";
    // Filled in by the call but not checked here.
    std::string variables;
    EXPECT_FALSE(RunCommandStatement(m_Session, "!create(s; (4)", output, variables));
    EXPECT_EQ(output, "x\r\nWrong function parameters 's; (4)'\r\n");
}

// Each step works on the samples left by the one before. (1+2)/4 adds 0.75 to 1 and 2, then
// sqrt((4)) doubles the result to 3.5 and 5.5.
TEST_F(CommandsTest, ExpressionParametersAreNotCutAtInnerParentheses) {
    Make("s", {1, 2});
    EXPECT_TRUE(Run("!AddVal(s; (1+2)/4)").ok);
    EXPECT_EQ(Samples("s"), (Samples_t{1.75, 2.75}));
    EXPECT_TRUE(Run("!MultiplyVal(s; sqrt((4)))").ok);
    EXPECT_EQ(Samples("s"), (Samples_t{3.5, 5.5}));
    // [s:0] reads the first sample, 3.5, so the value is 7, and only the second sample takes it.
    EXPECT_TRUE(Run("!Fill(s; [s:0] * 2; 1; 1)").ok);
    EXPECT_EQ(Samples("s"), (Samples_t{3.5, 7}));
}

// Parameters are stored one after another, not as a unit. Fill keeps the value 5 and AddVal the
// target "b" although both calls fail, and a later call without parentheses would start from them.
// The samples stay unchanged because the function itself does not run.
TEST_F(CommandsTest, ARefusedParameterKeepsTheEarlierOnesAndDoesNotRun) {
    Make("a", {1});
    Make("b", {2});
    EXPECT_FALSE(Run("!Fill(a; 5; 0; 0; 9)").ok);
    EXPECT_EQ(Param("Fill", "value").GetDbl(), 5.0);
    EXPECT_EQ(Samples("a"), (Samples_t{1}));
    EXPECT_EQ(Run("!AddVal(b; nosuchfn(1))").output, "Unknown function nosuchfn\r\n");
    EXPECT_EQ(Param("AddVal", "target").GetStr(), "b");
    EXPECT_EQ(Samples("b"), (Samples_t{2}));
}

// Three additions of 1 turn 1 and 2 into 4 and 5, as the bare calls reuse both target and value.
TEST_F(CommandsTest, FunctionWithoutParenthesesRunsWithThePreviousParameters) {
    Make("s", {1, 2});
    EXPECT_TRUE(Run("!AddVal(s; 1)\n!AddVal\n!AddVal").ok);
    EXPECT_EQ(Samples("s"), (Samples_t{4, 5}));
    // The message appears once, so the first failure ends the run before the second line.
    EXPECT_EQ(Run("!AddVal(nosuch)\n!AddVal").output, "Signal not found: nosuch\r\n");
}

TEST_F(CommandsTest, RemoveAndShow) {
    std::vector<std::string> shownWith;
    TRecordingUserInterface ui;
    // Records the current signal at the moment of the call, which shows that Show() selects the
    // name before it calls the interface, even for a name that does not exist.
    ui.onShow = [&] { shownWith.push_back(DataManager.GetCurrent()); };
    SetUserInterface(&ui);
    const ScriptResult r =
        Run("!create(a; 1)\n!create(b; 1)\n!create(s; 4)\n!create(s; 2)\n!show(a)\n!show(nosuch)\n"
            "!remove(nosuch)\n!Remove( b )");
    // The interface is a local object, so its address must not stay registered after the test.
    SetUserInterface(nullptr);
    EXPECT_TRUE(r.ok) << r.output;
    EXPECT_EQ(shownWith, (std::vector<std::string>{"a", "nosuch"}));
    EXPECT_EQ(DataManager.GetNames(), "a\ns\n");
    // Creating "s" again replaces the four samples with two.
    EXPECT_EQ(Samples("s"), (Samples_t{0, 0}));
    // "nosuch" was current at the last show; after the removals it is a signal that still exists.
    EXPECT_EQ(DataManager.GetCurrent(), "a");
}

// 4294967299 only yields a message, but 10^19 exceeds even the signed 64-bit range of about
// 9.22*10^18. Here an exception leaves RunScript instead of a failed result, and no signal has
// been registered by then.
TEST_F(CommandsTest, ASizeBeyondTheIntegerRangeEndsTheRun) {
    for (const char* script : {"!create(s; 10^19)", "!create(s; 0-10^300)"}) {
        std::string output;
        int offset = 0;
        try {
            RunScript(m_Session, script, offset, m_Vars, output);
            ADD_FAILURE() << script;
        } catch (const PlatformError& e) {
            EXPECT_STREQ(e.what(), "Invalid floating point operation");
        }
        EXPECT_TRUE(DataManager.Signals().empty());
    }
}

} // namespace
