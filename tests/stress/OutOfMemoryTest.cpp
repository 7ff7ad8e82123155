// Scripts that ask for more memory than the budget allows end as a platform
// error: the run stops, what ran before stays, nothing is half done.
#include "StressFixture.h"

#include "eval/ExpressionProgram.h"
#include "eval/ProgramRunner.h"
#include "signal/Block.h"

#include <new>

namespace {

constexpr std::size_t kMiB = std::size_t(1) << 20;

std::string SamplesOf(const TDataManager& registry, const char* name) {
    const Block* b = registry.FindBlock(name);
    if (b == nullptr)
        return "(none)";
    std::string text = std::to_string(b->GetSize()) + ":";
    for (int i = 0; i < b->GetSize() && i < 4; ++i)
        text += " " + FormatG(b->Data()[i]);
    return text;
}

TEST_F(StressTest, AnImpossibleSizeEndsTheRunAndKeepsWhatRanBefore) {
    SetSampleBudget(64 * kMiB);
    EXPECT_THROW(Run("x = 1\nx\n!create(a; 4)\n[a:1] = 5\n!create(s; 2^31-1)\ny = 2"),
                 std::bad_alloc);
    EXPECT_EQ(m_Output, "1\r\n");
    EXPECT_NE(m_Vars.Text().find("x=1\r\n"), std::string::npos);
    EXPECT_EQ(m_Vars.Text().find("y="), std::string::npos);
    EXPECT_EQ(SamplesOf(DataManager, "a"), "4: 0 5 0 0");
    EXPECT_EQ(SamplesOf(DataManager, "s"), "(none)");
}

TEST_F(StressTest, TheSumOfSizesCountsAndFreedSamplesCountNoMore) {
    // 100000 samples take 800000 bytes: one fits into 1 MiB, two do not.
    SetSampleBudget(kMiB);
    ASSERT_TRUE(Run("!create(a; 100000)\n[a:2] = 7"));
    EXPECT_THROW(Run("!create(b; 100000)"), std::bad_alloc);
    // A replacement that does not fit leaves the signal it would replace.
    EXPECT_THROW(Run("!create(a; 200000)"), std::bad_alloc);
    EXPECT_EQ(SamplesOf(DataManager, "a"), "100000: 0 0 7 0");
    EXPECT_EQ(SamplesOf(DataManager, "b"), "(none)");
    EXPECT_TRUE(Run("!remove(a)\n!create(b; 100000)"));
}

TEST_F(StressTest, ATransformOutOfMemoryLeavesTheSignalAndNoTables) {
    // The signal fits, its transform's tables and work arrays do not.
    SetSampleBudget(kMiB);
    ASSERT_TRUE(Run("!create(s; 65536)\n[s:1] = 1"));
    EXPECT_THROW(Run("!FFT(s)"), std::bad_alloc);
    EXPECT_THROW(Run("!SpDens(s; 1; 1)"), std::bad_alloc);
    EXPECT_EQ(SamplesOf(DataManager, "s"), "65536: 0 1 0 0");
    EXPECT_EQ(DataManager.FindBlock("s")->Domain(), dmTime);

    SetSampleBudget(0);
    EXPECT_TRUE(Run("!FFT(s)"));
    EXPECT_EQ(DataManager.FindBlock("s")->Domain(), dmComp);
    DataManager.Clear();
    ReleaseTables();
    EXPECT_EQ(SampleBytesInUse(), 0u);
}

TEST_F(StressTest, ResizingBeyondTheBudgetKeepsTheSamples) {
    SetSampleBudget(kMiB);
    ASSERT_TRUE(Run("!create(a; 1000)\n[a:3] = 4"));
    EXPECT_THROW(DataManager.ResizeSignal("a", 1000000), std::bad_alloc);
    EXPECT_THROW(DataManager.FindBlock("a")->SetSize(1000000), std::bad_alloc);
    EXPECT_EQ(SamplesOf(DataManager, "a"), "1000: 0 0 0 4");
}

TEST_F(StressTest, ScratchArraysOfTheFunctionsCountAgainstTheBudget) {
    // Each signal fits, and so does the one scratch array of the signal's
    // size that each call needs first, but not a second one of 100000 samples.
    SetSampleBudget(kMiB + 32 * 1024);
    ASSERT_TRUE(Run("!create(a; 1000)\n[a:1] = 2\n!create(h; 100000)\n[h:0] = 1"));
    EXPECT_THROW(Run("!Histogram(h; a; 0; -1; 0; 10)"), std::bad_alloc);
    EXPECT_EQ(SamplesOf(DataManager, "h"), "100000: 1 0 0 0");
    EXPECT_THROW(Run("!Convolution(h; a)"), std::bad_alloc);
    EXPECT_EQ(SamplesOf(DataManager, "a"), "1000: 0 2 0 0");
    EXPECT_TRUE(DataManager.FindBlock("h")->DoCheckRange());
}

TEST_F(StressTest, LargeExpressionTreesAndProgramsCountAgainstTheBudget) {
    // 20000 terms make a tree of about 7.7 MB, and !Formula's compiled
    // program 3 MB more: 1 MiB holds neither, 8 MiB the tree alone.
    std::string terms = "x*2";
    for (int i = 1; i < 20000; ++i)
        terms += "+x*2";
    ASSERT_TRUE(Run("x = 1\n!create(s; 1000)"));
    const std::size_t before = BudgetBytesInUse();
    for (const std::size_t budget : {kMiB, 8 * kMiB}) {
        SetSampleBudget(budget);
        EXPECT_THROW(Run("!Formula(s; " + terms + ")"), std::bad_alloc) << budget;
        EXPECT_EQ(BudgetBytesInUse(), before) << "what the failed parse took is back";
    }
    SetSampleBudget(2 * kMiB);
    EXPECT_THROW(Run("y = " + terms), std::bad_alloc);
    EXPECT_EQ(m_Vars.Text().find("y="), std::string::npos);
    SetSampleBudget(0);
    ASSERT_TRUE(Run("!Formula(s; " + terms + ")\ny = " + terms));
    EXPECT_EQ(DataManager.FindBlock("s")->Data()[1], 40000.0);
    EXPECT_NE(m_Vars.Text().find("y=40000\r\n"), std::string::npos);
}

TEST_F(StressTest, TheCopiesOfAStatementsTextCountBeforeTheyAreMade) {
    // 4 MiB of blanks parse to one node, but the statement's text is copied
    // while it runs: its parameters, the value !Formula keeps, the parser's
    // text. 16 MiB more than the run holds do not take them.
    const std::string blanks(4 * kMiB, ' ');
    ASSERT_TRUE(Run("w = 5\n!create(s; 4)"));
    const std::size_t before = BudgetBytesInUse();
    SetSampleBudget(before + 16 * kMiB);
    EXPECT_THROW(Run("x = 5\n!Formula(s; " + blanks + "3)\nz = 4"), std::bad_alloc);
    EXPECT_NE(m_Vars.Text().find("x=5\r\n"), std::string::npos);
    EXPECT_EQ(m_Vars.Text().find("z="), std::string::npos);
    EXPECT_EQ(SamplesOf(DataManager, "s"), "4: 0 0 0 0");
    EXPECT_EQ(BudgetBytesInUse(), before) << "what the run held is back";

    SetSampleBudget(before + 64 * kMiB);
    EXPECT_TRUE(Run("!Formula(s; " + blanks + "3)"));
    EXPECT_EQ(SamplesOf(DataManager, "s"), "4: 3 3 3 3");
}

TEST_F(StressTest, AScriptOfManyStatementsCountsItsListBeforeAnyRuns) {
    // A million statements of two bytes each: the list of where they lie
    // and their output are more than 8 MiB, though no tree is larger than
    // a node.
    std::string script = "x = 1\n";
    for (int i = 0; i < 1000000; ++i)
        script += "1;";
    SetSampleBudget(8 * kMiB);
    EXPECT_THROW(Run(script), std::bad_alloc);
    EXPECT_EQ(m_Output, "");
    EXPECT_EQ(m_Vars.Text().find("x="), std::string::npos);
    SetSampleBudget(0);
    EXPECT_TRUE(Run(script));
    EXPECT_EQ(m_Output.size(), 3000000u);
}

TEST_F(StressTest, TheRunnersOfAProgramCountAgainstTheBudget) {
    // Twenty thousand divisions inside one another: a runner keeps a level
    // of lanes for each, more than the tree and its program take together.
    // A budget that holds the program and half a runner refuses the call.
    std::string divisions = "x";
    for (int i = 0; i < 20000; ++i)
        divisions += "/2";
    ASSERT_TRUE(Run("!create(s; 50)"));
    const std::size_t before = BudgetBytesInUse();
    std::size_t program = 0;
    std::size_t runner = 0;
    {
        const TExpressionProgram compiled(m_Session, divisions, TSampleNames::Lanes);
        program = BudgetBytesInUse() - before;
        const TProgramRunner lanes(m_Session, compiled, 4096);
        runner = BudgetBytesInUse() - before - program;
    }
    ASSERT_GT(runner, program);
    SetSampleBudget(before + program + runner / 2);
    EXPECT_THROW(Run("!Formula(s; " + divisions + ")"), std::bad_alloc);
    EXPECT_EQ(BudgetBytesInUse(), before);
    SetSampleBudget(0);
    ASSERT_TRUE(Run("!Formula(s; 1+" + divisions + ")")) << m_Output;
    EXPECT_EQ(DataManager.FindBlock("s")->Data()[1], 1.0);
}

} // namespace
