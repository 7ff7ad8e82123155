// How the desktop's variables list keeps what a file gave it: e and Pi added
// in the table's order, and values that do not convert kept as written while
// a run leaves them at what they read.
#include "script/VariablesFile.h"

#include "platform/Numbers.h"

#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::string>;

TEST(VariablesFile, AddMissingVariablesKeepsTheTablesOrder) {
    const Lines constants{"Pi=3.14159265358979", "e=2.71828182845905"};
    const struct {
        Lines file;
        Lines shown;
    } cases[] = {
        {{}, constants},
        {{"a=1", "c = 3"}, {"Pi=3.14159265358979", "a=1", "c = 3", "e=2.71828182845905"}},
        {{"A=1", "z=2"}, {"A=1", "Pi=3.14159265358979", "e=2.71828182845905", "z=2"}},
        {{"e=1", "Pi=2"}, {"e=1", "Pi=2"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AddMissingVariables(c.file, constants), c.shown);
}

TEST(VariablesFile, KeepUnconvertedLinesWhileTheRunLeavesThemAlone) {
    SetDecimalSeparator('.');
    const Lines before{"a=1", "bad=abc", "big=1e999", "expr=2*3", "x=5"};
    // What a run that assigned x writes back.
    const Lines after{"Pi=3.14159265358979", "a=1",    "bad=0", "big=INF",
                      "e=2.71828182845905",  "expr=2", "x=6"};
    EXPECT_EQ(KeepUnconvertedLines(before, after),
              (Lines{"Pi=3.14159265358979", "a=1", "bad=abc", "big=1e999", "e=2.71828182845905",
                     "expr=2*3", "x=6"}));
    // A statement that changed such a variable shows the new value.
    EXPECT_EQ(KeepUnconvertedLines(before, {"bad=4", "expr=2"}), (Lines{"bad=4", "expr=2*3"}));
    EXPECT_FALSE(VariableLineConverts("x=2.5x"));
    EXPECT_TRUE(VariableLineConverts("x= -INF "));
    EXPECT_TRUE(VariableLineConverts("junk"));
}

} // namespace
