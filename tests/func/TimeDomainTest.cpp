// The time-domain functions, run from scripts on registered signals.
#include "FuncTestUtil.h"

namespace {

using Samples_t = std::vector<double>;

// One row is one call on fresh signals t and s. The expected samples are the target's; the source
// must come out as it went in, even where its length differs.
struct TwoSignalCase {
    const char* function;
    Samples_t target;
    Samples_t source;
    Samples_t expected;
};

TEST_F(FuncTest, TwoSignalArithmeticFitsTheSourceToTheTarget) {
    // A shorter source acts as if padded with zeros and a longer one is cut to the target's
    // length. So Multiply by {2} turns {1, 2, 3} into {2, 0, 0}. Divide gives 0 wherever the
    // divisor is 0 or absent: {2, 4, 6} by {2, 0, 3} is {1, 0, 2}. Two empty signals succeed.
    const TwoSignalCase cases[] = {
        {"Add", {0, 0, 0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 0, 0, 0}},
        {"Add", {1, 2}, {10, 20, 30}, {11, 22}},
        {"Subtract", {5, 5, 5}, {1, 2, 3}, {4, 3, 2}},
        {"Multiply", {1, 2, 3}, {2}, {2, 0, 0}},
        {"Divide", {2, 4, 6, 8}, {2, 2}, {1, 2, 0, 0}},
        {"Divide", {2, 4, 6}, {2, 0, 3}, {1, 0, 2}},
        {"Biggest", {-1, 5, -3}, {0, 0}, {0, 5, 0}},
        {"Add", {}, {}, {}},
    };
    for (const TwoSignalCase& c : cases) {
        Make("t", c.target);
        Make("s", c.source);
        const std::string script = std::string("!") + c.function + "(t; s)";
        EXPECT_TRUE(Run(script).ok) << script;
        EXPECT_EQ(Samples("t"), c.expected) << script;
        EXPECT_EQ(Samples("s"), c.source) << script;
    }
}

// A single empty operand is refused on either side, although two empty ones are accepted.
TEST_F(FuncTest, TwoSignalArithmeticRefusesAnEmptyOperand) {
    Make("t", {1, 2, 3, 4});
    Make("e", {});
    EXPECT_EQ(Run("!Add(t; e)").output, "Signal is empty.\r\n");
    EXPECT_EQ(Run("!Multiply(e; t)").output, "Signal is empty.\r\n");
    EXPECT_EQ(Samples("t"), (Samples_t{1, 2, 3, 4}));
}

TEST_F(FuncTest, ComplexSpectraMultiplyAsComplexOnlyAtEqualSizes) {
    Make("a", {1, 2, 3, 4}, dmComp);
    Make("b", {1, 0, 0, 1}, dmComp);
    EXPECT_TRUE(Run("!Multiply(a; b)").ok);
    // The first half of a complex spectrum holds the real parts and the second half the imaginary
    // parts. So a is 1+3i, 2+4i and b is 1, i; the products are 1+3i and -4+2i, stored as {1, -4,
    // 3, 2}.
    EXPECT_EQ(Samples("a"), (Samples_t{1, -4, 3, 2}));
    Make("a", {1, 2, 3, 4}, dmComp);
    Make("b", {1, 0, 0, 1, 9, 9}, dmComp);
    EXPECT_TRUE(Run("!Multiply(a; b)").ok);
    // With unequal sizes the product is taken sample by sample, 1*1, 2*0, 3*0, 4*1, and the
    // source's extra samples are dropped.
    EXPECT_EQ(Samples("a"), (Samples_t{1, 0, 0, 4}));
}

TEST_F(FuncTest, TheSameSignalMayBeTargetAndSource) {
    Make("x", {1, -2, 3});
    // Add doubles x to {2, -4, 6}, then Multiply squares that.
    EXPECT_TRUE(Run("!Add(x; x)\n!Multiply(x; x)").ok);
    EXPECT_EQ(Samples("x"), (Samples_t{4, 16, 36}));
}

// Each script works on x alone and must succeed; results are compared within 1e-9, so the thirds
// are written to ten decimals.
struct OneSignalCase {
    const char* script; // on signal x
    Samples_t input;
    Samples_t expected;
};

TEST_F(FuncTest, OneSignalTransforms) {
    // Sqrt keeps the sign, so -9 gives -3. Log10 is 10*log10(x), and a zero sample takes the
    // lowest result found, here -20 from 0.01; an all-zero signal stays zero. Link and Hermith
    // fill zeros between non-zero samples. A third of the way from 2 to 8, Hermith gives 2 +
    // 6*(3/9 - 2/27) = 3.5556. With closed set to 1 it also joins the last non-zero sample to the
    // first across the ends. Limit accepts its bounds in either order.
    const OneSignalCase cases[] = {
        {"!AddVal(x; (1+2)/4)", {1, 2}, {1.75, 2.75}},
        {"!MultiplyVal(x; -2)", {1, -3}, {-2, 6}},
        {"!Sqrt(x)", {4, -9, 0}, {2, -3, 0}},
        {"!Link(x)", {0, 2, 0, 0, 8, 0}, {0, 2, 4, 6, 8, 0}},
        {"!Power10(x)", {20, 0, -10}, {100, 1, 0.1}},
        {"!Log10(x)", {100, 0, 0.01}, {20, -20, -20}},
        {"!Log10(x)", {0, 0}, {0, 0}},
        {"!Hermith(x; 0)", {0, 2, 0, 0, 8, 0}, {0, 2, 3.5555555556, 6.4444444444, 8, 0}},
        {"!Hermith(x; 1)",
         {0, 2, 0, 0, 8, 0},
         {3.5555555556, 2, 3.5555555556, 6.4444444444, 8, 6.4444444444}},
        {"!Center(x)", {1, 2, 3, 6}, {-2, -1, 0, 3}},
        {"!Limit(x; 1; -1)", {-9, 0.5, 9}, {-1, 0.5, 1}},
        {"!Limit(x; 2; 2)", {-9, 0.5, 9}, {2, 2, 2}},
        {"!Abs(x)", {-1, 2, -0.5}, {1, 2, 0.5}},
        {"!Integral(x)", {1, 2, 3}, {1, 3, 6}},
        {"!Derivate(x)", {1, 4, 9, 16}, {0, 3, 5, 7}},
    };
    for (const OneSignalCase& c : cases) {
        Make("x", c.input);
        EXPECT_TRUE(Run(c.script).ok) << c.script;
        ExpectNear(Samples("x"), c.expected, 1e-9, c.script);
    }
}

// Besides the samples, a row fixes the range that the call leaves in the function's parameters.
struct FillCase {
    const char* script;
    int size;
    TDomain domain;
    Samples_t expected;
    int storedFirst, storedLast;
};

TEST_F(FuncTest, FillSetsTheNormalisedRange) {
    // A last of 0 is not swapped with a larger first: 3 to 0 succeeds, writes nothing and is
    // stored as given, while 0 to 0 writes one sample. In a dmPower signal of 8 samples only the
    // first 4 are filled, so a first of 5 writes nothing yet stays stored as 5. For an empty
    // signal 4 to 9 becomes 0 to -1.
    const FillCase cases[] = {
        {"!Fill(x; 2; 3; -1)", 6, dmTime, {0, 0, 0, 2, 2, 2}, 3, -1},
        {"!Fill(x; 2; 4; 2)", 6, dmTime, {0, 0, 2, 2, 2, 0}, 2, 4},
        {"!Fill(x; 2; -5; -1)", 6, dmTime, {2, 2, 2, 2, 2, 2}, 0, -1},
        {"!Fill(x; 2; 3; 0)", 6, dmTime, {0, 0, 0, 0, 0, 0}, 3, 0},
        {"!Fill(x; 2; 0; 0)", 3, dmTime, {2, 0, 0}, 0, 0},
        {"!Fill(x; 2; 0; -1)", 8, dmPower, {2, 2, 2, 2, 0, 0, 0, 0}, 0, -1},
        {"!Fill(x; 2; 5; -1)", 8, dmPower, {0, 0, 0, 0, 0, 0, 0, 0}, 5, -1},
        {"!Fill(x; 2; 0; 0)", 0, dmTime, {}, 0, 0},
        {"!Fill(x; 2; 4; 9)", 0, dmTime, {}, 0, -1},
    };
    for (const FillCase& c : cases) {
        Make("x", Samples_t(static_cast<std::size_t>(c.size), 0.0), c.domain);
        EXPECT_TRUE(Run(c.script).ok) << c.script;
        EXPECT_EQ(Samples("x"), c.expected) << c.script;
        EXPECT_EQ(Param("Fill", "first").GetInt(), c.storedFirst) << c.script;
        EXPECT_EQ(Param("Fill", "last").GetInt(), c.storedLast) << c.script;
    }
}

// An empty expected list marks a row that must fail, and only then is message compared.
struct CopyCase {
    const char* args; // first; last; dest
    int targetSize;
    Samples_t expected; // empty: the copy fails
    const char* message;
};

TEST_F(FuncTest, CopyChecksRangeAndDestination) {
    const Samples_t source = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    // The messages give first, last and dest after normalising, then target size and source size;
    // 4 to 2 therefore appears as 2, 4. A last of -1 means the target's last index, not the
    // source's. A last beyond the source is cut to its end: 8 to 20 copies samples 8 and 9. A
    // range too long for the target is refused, not shortened: 3 samples into 8 allow a dest of at
    // most 8 - 3 = 5. The largest int as dest must get that same refusal, although dest plus the
    // count does not fit an int.
    const CopyCase cases[] = {
        {"0; -1; 0", 10, source, ""},
        {"0; -1; 0",
         12,
         {},
         "Can not copy data [0, -1, 0] 12 10: the range 0 .. 11 (last -1 stands for the "
         "target's last index) goes beyond the source's 10 samples (0 .. 9); give last 9 or "
         "less"},
        // What that message advises copies the whole shorter source.
        {"0; 9; 0", 12, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0}, ""},
        {"0; 0; 0",
         10,
         {},
         "Can not copy data [0, 0, 0] 10 10: last 0 is refused; give the last source index to "
         "copy, or -1 for up to the target's last index"},
        {"2; 4; 7",
         8,
         {},
         "Can not copy data [2, 4, 7] 8 10: the range 2 .. 4 holds 3 samples, which from dest 7 "
         "go beyond the target's 8 samples (0 .. 7); give a dest of at most 5"},
        {"2; 4; 5", 8, {0, 0, 0, 0, 0, 2, 3, 4}, ""},
        {"4; 2; -1",
         8,
         {},
         "Can not copy data [2, 4, -1] 8 10: dest -1 is below 0; give a dest of 0 or more"},
        {"0; 1; 2", 4, {0, 0, 0, 1}, ""},
        {"0; -1; 2",
         4,
         {},
         "Can not copy data [0, -1, 2] 4 10: the range 0 .. 3 (last -1 stands for the target's "
         "last index) holds 4 samples, which from dest 2 go beyond the target's 4 samples (0 .. "
         "3); give a dest of at most 0"},
        {"5; -1; 0",
         4,
         {},
         "Can not copy data [5, -1, 0] 4 10: the range 5 .. 3 (last -1 stands for the target's "
         "last index) is empty; give a first of at most 3"},
        {"0; -1; 0",
         0,
         {},
         "Can not copy data [0, -1, 0] 0 10: the target has no samples to copy into"},
        {"0; 9; 0",
         4,
         {},
         "Can not copy data [0, 9, 0] 4 10: the range 0 .. 9 holds 10 samples, which from dest 0 "
         "go beyond the target's 4 samples (0 .. 3); copy at most 4 samples"},
        // A range beyond the target's own indices: the tail of a long source
        // into a short target.
        {"6; 9; 0", 4, {6, 7, 8, 9}, ""},
        {"8; 20; 1", 3, {0, 8, 9}, ""},
        {"3; 5; 2147483647",
         8,
         {},
         "Can not copy data [3, 5, 2147483647] 8 10: the range 3 .. 5 holds 3 samples, which "
         "from dest 2147483647 go beyond the target's 8 samples (0 .. 7); give a dest of at most "
         "5"},
    };
    for (const CopyCase& c : cases) {
        Make("s", source);
        Make("t", Samples_t(static_cast<std::size_t>(c.targetSize), 0.0));
        const std::string script = std::string("!Copy(t; s; ") + c.args + ")";
        const ScriptResult r = Run(script);
        if (c.expected.empty()) {
            EXPECT_EQ(r.output, std::string(c.message) + "\r\n") << script;
            // A refused copy must not have written part of its range.
            EXPECT_EQ(Samples("t"), Samples_t(static_cast<std::size_t>(c.targetSize), 0.0));
        } else {
            EXPECT_TRUE(r.ok) << script << r.output;
            EXPECT_EQ(Samples("t"), c.expected) << script;
        }
    }
}

TEST_F(FuncTest, CopyWithinOneSignalReadsBeforeItWrites) {
    Make("x", {1, 2, 3, 4});
    // Samples 0 to 2 move up by one within x. Copying forward in place would spread the first
    // value and give {1, 1, 1, 1}.
    EXPECT_TRUE(Run("!Copy(x; x; 0; 2; 1)").ok);
    EXPECT_EQ(Samples("x"), (Samples_t{1, 1, 2, 3}));
}

TEST_F(FuncTest, HistogramCountsIntoTheTargetBins) {
    Make("s", {0, 1, 2, 3, 4});
    Make("h", Samples_t(5, 0.0));
    // Equal min and max ask for the scale to be taken from the data: 0 to 4 over 5 bins gives an
    // interval of 4/(5-1) = 1.
    EXPECT_TRUE(Run("!Histogram(h; s; 0; -1; 0; 0)").ok);
    EXPECT_EQ(Samples("h"), (Samples_t{1, 1, 1, 1, 1}));
    // Counts are added to what the target already holds, so a second identical call doubles every
    // bin. A caller who wants a new histogram has to zero the target first.
    EXPECT_TRUE(Run("!Histogram(h; s)").ok);
    EXPECT_EQ(Samples("h"), (Samples_t{2, 2, 2, 2, 2}));
    EXPECT_EQ(DataManager.FindBlock("h")->Start(), 0.0);
    EXPECT_EQ(DataManager.FindBlock("h")->Interval(), 1.0);
    EXPECT_EQ(Param("Histogram", "min").GetDbl(), 0.0); // extremes are not stored

    Make("h", Samples_t(2, 0.0));
    // Source samples 1 to 3 are counted on a scale of 0 to 10. Two bins make the interval 10/(2-1)
    // = 10, and the values 1, 2 and 3 all fall into bin 0.
    EXPECT_TRUE(Run("!Histogram(h; s; 1; 3; 0; 10)").ok);
    EXPECT_EQ(Samples("h"), (Samples_t{3, 0}));
    EXPECT_EQ(DataManager.FindBlock("h")->Interval(), 10.0);
}

TEST_F(FuncTest, HistogramIntoOneSampleCountsEverySampleIntoThatBin) {
    Make("s", {3, -1, 7, 2});
    Make("h", {0});
    EXPECT_TRUE(Run("!Histogram(h; s; 0; -1; 0; 0)").ok);
    EXPECT_EQ(Samples("h"), (Samples_t{4}));
    EXPECT_EQ(DataManager.FindBlock("h")->Start(), -1.0);
    // With one bin there is no step between bins, so the interval is the whole span, 7 - (-1) = 8.
    EXPECT_EQ(DataManager.FindBlock("h")->Interval(), 8.0);
    // Counts samples -1 and 7 although both lie outside the given scale, so 4 becomes 6. A min
    // above max is not swapped: the start is 5 and the interval 2 - 5 = -3.
    EXPECT_TRUE(Run("!Histogram(h; s; 1; 2; 5; 2)").ok);
    EXPECT_EQ(Samples("h"), (Samples_t{6}));
    EXPECT_EQ(DataManager.FindBlock("h")->Start(), 5.0);
    EXPECT_EQ(DataManager.FindBlock("h")->Interval(), -3.0);
}

TEST_F(FuncTest, HistogramFailures) {
    const char* const kEqual = "All the values are equal. Scale must be specified.\r\n";
    Make("c", {2, 2, 2});
    Make("e", {});
    Make("h", Samples_t(3, 0.0));
    Make("z", {});
    // The source is constant as well, yet the empty target is what gets reported.
    EXPECT_EQ(Run("!Histogram(z; c)").output, "Histogram target size is zero.\r\n");
    EXPECT_EQ(Run("!Histogram(h; c; 0; -1; 0; 0)").output, kEqual);
    // An empty source has no extremes to take a scale from and gives the same message as a
    // constant one.
    EXPECT_EQ(Run("!Histogram(h; e; 0; -1; 0; 0)").output, kEqual);
    EXPECT_EQ(Samples("h"), (Samples_t{0, 0, 0}));
    // With a scale, a constant source counts and an empty one counts nothing.
    EXPECT_TRUE(Run("!Histogram(h; c; 0; -1; 0; 10)").ok);
    EXPECT_EQ(Samples("h"), (Samples_t{3, 0, 0}));
    EXPECT_TRUE(Run("!Histogram(h; e; 0; -1; 0; 10)").ok);
    EXPECT_EQ(Samples("h"), (Samples_t{3, 0, 0}));
}

} // namespace
