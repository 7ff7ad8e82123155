/*
 * Checks that text is split at CR LF, LF or CR, keeps its empty lines, and is joined again with CR
 * LF after each line.
 */
#include "script/LineList.h"

#include <gtest/gtest.h>

TEST(LineList, SplitsAtEveryKindOfLineBreak) {
    TLineList list;
    list.SetText("a=1\r\nb=2\nc=3\rd=4\r\n");
    EXPECT_EQ(list.Lines(), (std::vector<std::string>{"a=1", "b=2", "c=3", "d=4"}));
    EXPECT_EQ(list.Text(), "a=1\r\nb=2\r\nc=3\r\nd=4\r\n");
    list.SetText("x\r\n\r\ny");
    EXPECT_EQ(list.Lines(), (std::vector<std::string>{"x", "", "y"}));
    list.SetText("");
    EXPECT_TRUE(list.Lines().empty());
}
