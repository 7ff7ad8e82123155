/*
 * Checks trimming, comparison without regard to case, and the filling of patterns.
 */
#include "platform/Text.h"

#include <gtest/gtest.h>

TEST(Text, TrimRemovesControlCodesAndBlanks) {
    EXPECT_EQ(Trim(" \t\r\n x y \x01"), "x y");
    EXPECT_EQ(Trim("   "), "");
    // 0xA0, the no-break space of Latin-1, is not trimmed.
    EXPECT_EQ(Trim("\xA0z\xA0"), "\xA0z\xA0");
}

TEST(Text, SameTextIgnoresCase) {
    EXPECT_TRUE(SameText("CrEaTe", "create"));
    EXPECT_FALSE(SameText("creat", "create"));
    // These are Ä and ä in Latin-1; their case is not folded.
    EXPECT_FALSE(SameText("\xC4", "\xE4"));
}

TEST(Text, FormatFillsPatterns) {
    EXPECT_EQ(Format("Can't assign %s to parameter %i, function %s", "x", 2, "Sqrt"),
              "Can't assign x to parameter 2, function Sqrt");
}
