/*
 * Block is tested here from its storage up: sizing, copying, access outside the range, then
 * operations on ranges, on two blocks and on single samples. Attributes such as domain, interval
 * and unit travel apart from the samples, and the tests check both what changes and what must
 * stay. The domain also steers the arithmetic: ranges on a power spectrum end at its first half,
 * and two complex spectra multiply as complex numbers. The last test goes below Block to the
 * sample arrays and their byte count.
 */
#include "signal/Block.h"
#include "signal/Samples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "tests/support/Expect.h"
#include "tests/support/Signals.h"

namespace {

using V = std::vector<double>;

void ExpectDefaultAttributes(const Block& b) {
    EXPECT_EQ(0.0, b.Start());
    EXPECT_EQ(1.0, b.Interval());
    EXPECT_EQ(dmTime, b.Domain());
    EXPECT_TRUE(b.DoCheckRange());
    EXPECT_EQ("", b.Unit());
}

// Each attribute gets a value other than its default, so that a reset which missed one would show.
void Dirty(Block& b) {
    b.Start() = 3;
    b.Interval() = 0.5;
    b.Domain() = dmComp;
    b.DoCheckRange() = false;
    b.SetUnit("Hz");
}

TEST(Block, SizingZeroesAndResetsAttributes) {
    Block b;
    EXPECT_EQ(0, b.GetSize());
    EXPECT_EQ(nullptr, b.Data());
    ExpectDefaultAttributes(b);

    Assign(b, {1, 2, 3});
    Dirty(b);
    // Even with the size unchanged, SetSize clears the samples and the attributes, so attributes
    // have to be set after it.
    b.SetSize(3);
    EXPECT_EQ(V({0, 0, 0}), Samples(b));
    ExpectDefaultAttributes(b);

    b.SetSize(0);
    EXPECT_EQ(nullptr, b.Data());

    Block n(5);
    EXPECT_EQ(V(5, 0.0), Samples(n));
}

// A copy starts with default attributes: whoever needs the domain, interval or unit as well has to
// carry them over separately.
TEST(Block, CopyTakesSamplesButNotAttributes) {
    Block b;
    Assign(b, {1, -2, 3.5});
    Dirty(b);
    const Block copy(b);
    EXPECT_EQ(Samples(b), Samples(copy));
    EXPECT_NE(b.Data(), copy.Data());
    ExpectDefaultAttributes(copy);
    const Block empty{Block()};
    EXPECT_EQ(0, empty.GetSize());
}

TEST(Block, UnitKeepsTenCharacters) {
    Block b;
    b.SetUnit("abcdefghijkl");
    EXPECT_EQ("abcdefghij", b.Unit());
    b.SetUnit("ms");
    EXPECT_EQ("ms", b.Unit());
}

// With the check off, an index outside the block gives a writable place that reads 0 again on the
// next access, so 42 neither stays there nor reaches a neighbouring sample.
TEST(Block, UncheckedAccessOutsideReadsZeroAndLosesWrites) {
    Block b;
    Assign(b, {1, 2, 3});
    b.DoCheckRange() = false;
    for (int i : {-1, 3}) {
        EXPECT_EQ(0.0, b.At(i));
        b.At(i) = 42;
        EXPECT_EQ(0.0, b.At(i));
    }
    EXPECT_EQ(V({1, 2, 3}), Samples(b));
    const Block& cb = b;
    EXPECT_EQ(0.0, cb.At(7));
}

TEST(BlockDeath, PreconditionsStopWithTheirCondition) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Block a(3), b(4);
    EXPECT_DEATH(a.At(3), "!m_bDoCheckRange");
    EXPECT_DEATH(a.Add(b), "m_iSize==bOper.m_iSize");
    EXPECT_DEATH(a.Divide(b), "m_iSize==bOper.m_iSize");
    EXPECT_DEATH(a.Biggest(b), "m_iSize==bOper.m_iSize");
    // The start must lie inside the block even when the end is -1: here 3 is one past the last
    // index.
    EXPECT_DEATH(a.Fill(1, 3, -1), "Block.cpp");
    EXPECT_DEATH(a.Fill(1, 0, 3), "Block.cpp");
    EXPECT_DEATH(a.MinMax(2, 1), "iKd <= iKf");
    // Three samples written from index 2 would end at 4, outside a block of 4.
    EXPECT_DEATH(b.CopyFrom(a, 0, 2, 2), "iKf-iKd\\+iKn<m_iSize && iKn>=0 && iKd<=iKf");
    // An empty block has no mean, so this stops, whereas Fill with the same range on an empty
    // block does nothing.
    EXPECT_DEATH(Block(0).Mean(0, -1), "Block.cpp");
}

// An end of -1 means the last sample, or in a power spectrum the last of the first half: of 8
// samples that is index 3, so a start at 2 fills two samples and a start at 4 fills none.
TEST(Block, FillFollowsTheRangeRule) {
    struct Case {
        TDomain domain;
        int iKd, iKf;
        V expected;
    } cases[] = {
        {dmTime, 2, -1, {0, 0, 7, 7, 7, 7, 7, 7}},
        {dmPower, 2, -1, {0, 0, 7, 7, 0, 0, 0, 0}},
        {dmPower, 4, -1, V(8, 0.0)},
        {dmTime, 5, 3, V(8, 0.0)},
        {dmTime, 0, 0, {7, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        Block b(8);
        b.Domain() = c.domain;
        b.Fill(7, c.iKd, c.iKf);
        EXPECT_EQ(c.expected, Samples(b)) << c.iKd << ".." << c.iKf;
    }
    Block empty;
    empty.Fill(1, 0, -1);
    EXPECT_EQ(0, empty.GetSize());
}

TEST(Block, CopyFromMovesSamplesOnly) {
    Block b;
    Assign(b, {1, 2, 3, 4});
    // Source and target overlap. A plain ascending copy would read samples it had just written and
    // give 1, 1, 1, 1.
    b.CopyFrom(b, 0, 2, 1);
    EXPECT_EQ(V({1, 1, 2, 3}), Samples(b));

    Assign(b, {1, 2, 3, 4});
    // Moving down leaves the last sample as it was, hence the second 4.
    b.CopyFrom(b, 1, -1, 0);
    EXPECT_EQ(V({2, 3, 4, 4}), Samples(b));

    Block src;
    Assign(src, {9, 8, 7, 6, 5, 4});
    src.Domain() = dmComp;
    Assign(b, {1, 2, 3, 4});
    b.Interval() = 0.25;
    // Source samples 1 to 2 go to index 2 onwards. The domain of the source is not taken over, nor
    // is the interval of the target lost.
    b.CopyFrom(src, 1, 2, 2);
    EXPECT_EQ(V({1, 2, 8, 7}), Samples(b));
    EXPECT_EQ(0.25, b.Interval());
    EXPECT_EQ(dmTime, b.Domain());
}

// Among equal values the first one gives the index.
TEST(Block, MinMaxAndMean) {
    Block b;
    Assign(b, {3, 1, 3, 1});
    BlockExtremes e = b.MinMax(0, -1);
    EXPECT_EQ(3, e.dMax);
    EXPECT_EQ(0, e.iMax);
    EXPECT_EQ(1, e.dMin);
    EXPECT_EQ(1, e.iMin);

    Assign(b, {5, -2, 9, 9, -2, 4});
    // Indexes count from the start of the block, not of the range: the 9 is reported at 2 although
    // the range starts at 1.
    e = b.MinMax(1, 4);
    EXPECT_EQ(9, e.dMax);
    EXPECT_EQ(2, e.iMax);
    EXPECT_EQ(-2, e.dMin);
    EXPECT_EQ(1, e.iMin);
    e = b.MinMax(5, 5);
    EXPECT_EQ(4, e.dMax);
    EXPECT_EQ(5, e.iMin);

    EXPECT_DOUBLE_EQ(16.0 / 3, b.Mean(1, 3));
    EXPECT_DOUBLE_EQ(23.0 / 6, b.Mean(0, -1));
    b.Domain() = dmPower;
    // In a power spectrum -1 ends at the first half, so the mean is (5 - 2 + 9) / 3 = 4.
    EXPECT_DOUBLE_EQ(4.0, b.Mean(0, -1));
}

// Division by a zero sample gives 0 instead of infinity, and Biggest compares with the sign, so -3
// wins over -7.
TEST(Block, TwoBlockArithmetic) {
    struct Case {
        const char* name;
        std::function<void(Block&, const Block&)> op;
        V target, oper, expected;
    } cases[] = {
        {"Add", [](Block& t, const Block& o) { t.Add(o); }, {1, 2, 3}, {4, 5, -6}, {5, 7, -3}},
        {"Subtract",
         [](Block& t, const Block& o) { t.Subtract(o); },
         {1, 2, 3},
         {4, 5, -6},
         {-3, -3, 9}},
        {"Multiply",
         [](Block& t, const Block& o) { t.Multiply(o); },
         {1, 2, 3, 4},
         {1, 0, 0, 1},
         {1, 0, 0, 4}},
        {"Divide", [](Block& t, const Block& o) { t.Divide(o); }, {2, 4, 6}, {2, 0, 3}, {1, 0, 2}},
        {"Biggest",
         [](Block& t, const Block& o) { t.Biggest(o); },
         {1, 5, -3},
         {2, 4, -7},
         {2, 5, -3}},
    };
    for (const Case& c : cases) {
        Block t, o;
        Assign(t, c.target);
        Assign(o, c.oper);
        t.Interval() = 0.5;
        t.SetUnit("ms");
        c.op(t, o);
        EXPECT_EQ(c.expected, Samples(t)) << c.name;
        EXPECT_EQ(0.5, t.Interval()) << c.name;
        EXPECT_EQ("ms", t.Unit()) << c.name;
        EXPECT_EQ(c.oper, Samples(o)) << c.name;
    }
}

TEST(Block, MultiplyIsComplexOnlyWhenBothAreSpectra) {
    for (TDomain other : {dmComp, dmTime, dmPower}) {
        Block t, o;
        Assign(t, {1, 2, 3, 4});
        Assign(o, {1, 0, 0, 1});
        t.Domain() = dmComp;
        o.Domain() = other;
        t.Multiply(o);
        // As spectra, the second pair is (2+4i) * i = -4+2i, stored at indexes 1 and 3. If either
        // block has another domain, the samples are multiplied one by one.
        EXPECT_EQ(other == dmComp ? V({1, -4, 3, 2}) : V({1, 0, 0, 4}), Samples(t));
    }
    Block self;
    Assign(self, {1, 2, 3, 4});
    self.Domain() = dmComp;
    // Both operands are the same block, so the old real part is still needed for the imaginary one
    // after the new real part is known.
    self.Multiply(self); // (1+3i)^2 = -8+6i, (2+4i)^2 = -12+16i
    EXPECT_EQ(V({-8, -12, 6, 16}), Samples(self));
}

// Limit takes its bounds in either order and turns NaN into the lower one. ToDecibel gives a zero
// the level of the smallest positive sample: with 0.01 in the block that is -20. When the search
// finds no positive sample below 1e38, as in the zeros and huge cases, the block stays unchanged.
TEST(Block, ElementwiseOperations) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::function<void(Block&)> op;
        V input, expected;
    } cases[] = {
        {"AddValue", [](Block& b) { b.AddValue(1.5); }, {1, -2}, {2.5, -0.5}},
        {"MultiplyValue", [](Block& b) { b.MultiplyValue(-2); }, {1, -2}, {-2, 4}},
        {"Abs", [](Block& b) { b.Abs(); }, {-1, 0, 2}, {1, 0, 2}},
        {"SignedSqrt", [](Block& b) { b.SignedSqrt(); }, {9, -4, 0}, {3, -2, 0}},
        {"Limit", [](Block& b) { b.Limit(5, -5); }, {-9, 0, 9}, {-5, 0, 5}},
        {"Limit nan", [](Block& b) { b.Limit(-1, 1); }, {nan, 0.5, 1}, {-1, 0.5, 1}},
        {"Limit equal", [](Block& b) { b.Limit(2, 2); }, {-9, 0, 9}, {2, 2, 2}},
        {"ToDecibel", [](Block& b) { b.ToDecibel(); }, {100, 0, 0.01}, {20, -20, -20}},
        {"ToDecibel zeros", [](Block& b) { b.ToDecibel(); }, {0, 0, 0}, {0, 0, 0}},
        {"ToDecibel huge", [](Block& b) { b.ToDecibel(); }, {-1, 1e38}, {-1, 1e38}},
        {"FromDecibel", [](Block& b) { b.FromDecibel(); }, {20, -10, 0}, {100, 0.1, 1}},
        {"Integral", [](Block& b) { b.Integral(); }, {1, 2, 3}, {1, 3, 6}},
        {"Derivative", [](Block& b) { b.Derivative(); }, {1, 4, 9, 16}, {0, 3, 5, 7}},
        {"Center", [](Block& b) { b.Center(); }, {1, 2, 3, 6}, {-2, -1, 0, 3}},
    };
    for (const Case& c : cases) {
        Block b;
        Assign(b, c.input);
        c.op(b);
        ExpectNear(Samples(b), c.expected, 1e-12);
        // Nothing but the samples may change.
        EXPECT_EQ(dmTime, b.Domain()) << c.name;
        EXPECT_EQ(1.0, b.Interval()) << c.name;

        // Each operation must also accept a block without samples, for which Data is null.
        Block empty;
        c.op(empty);
        EXPECT_EQ(0, empty.GetSize()) << c.name;
    }
}

TEST(Block, ToDecibelSearchesTheFloorAfterEarlierConversions) {
    Block b;
    Assign(b, {1.5, 0, 100});
    // The search sees 1.7609 in place of 1.5, so the zero becomes 10 log10(1.7609) = 2.4574, above
    // the level of its neighbour. Converting in another order would change this value.
    b.ToDecibel();
    // The floor comes from 10 log10(1.5), already converted when 0 is met.
    ExpectNear(Samples(b), {1.7609, 2.4574, 20}, 1e-4);
}

// Large blocks convert in pieces on the pool: the same values as one pass
// in order, the floor searched where the first sample that is not
// positive stands.
TEST(Block, ToDecibelInPiecesIsTheSamplewiseRule) {
    const int n = 200000;
    // The first zero stands at the very start, deep inside the block, or nowhere. With 150000 the
    // search runs after that many samples have been converted.
    for (int firstZero : {0, 150000, n}) {
        V x(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            x[static_cast<std::size_t>(i)] =
                i >= firstZero && i % 3 == 0 ? 0.0 : 1e-3 * (i % 977 + 1);
        V expected = x;
        double floor = 0;
        bool haveFloor = false;
        for (int i = 0; i < n; ++i) {
            double& v = expected[static_cast<std::size_t>(i)];
            if (v > 0) {
                v = 10 * std::log10(v);
                continue;
            }
            // The floor is taken once, at the first sample that is not positive, and then serves
            // all later ones. Searching again would find other values, because more samples have
            // been converted by then.
            if (!haveFloor) {
                double smallest = 1e38;
                // The samples before this point are below 1, so their converted values are
                // negative and the search passes over them.
                for (double e : expected)
                    if (e > 0 && e < smallest)
                        smallest = e;
                floor = std::log10(smallest);
                haveFloor = true;
            }
            v = 10 * floor;
        }
        Block b;
        Assign(b, x);
        b.ToDecibel();
        EXPECT_TRUE(Samples(b) == expected) << firstZero;
    }
}

TEST(Block, CenterAndLimitOnPowerSpectrumUseTheFirstHalf) {
    Block b;
    Assign(b, {2, 4, 100, 100});
    b.Domain() = dmPower;
    // The mean comes from the first half, (2 + 4) / 2 = 3, but is subtracted from all samples, so
    // 100 becomes 97.
    b.Center();
    EXPECT_EQ(V({-1, 1, 97, 97}), Samples(b));
    // Limit, in contrast, changes only the first half.
    b.Limit(0, 0);
    EXPECT_EQ(V({0, 0, 97, 97}), Samples(b));
}

TEST(TBlock, ConstructionSetsSizeIntervalAndUnit) {
    TBlock t(1024, 1 / 44100.0, "seconds and more");
    const Block& b = t.GetBlock();
    EXPECT_EQ(1024, b.GetSize());
    EXPECT_EQ(1 / 44100.0, b.Interval());
    // The constructor cuts the unit to ten characters, as SetUnit does.
    EXPECT_EQ("seconds an", b.Unit());
    EXPECT_EQ(0.0, b.Start());
    EXPECT_EQ(dmTime, b.Domain());
    EXPECT_EQ(V(1024, 0.0), Samples(b));
}

} // namespace

namespace {

// Arrays start 64-byte aligned; large ones at changing offsets within their
// page, so that several of one size do not alias; zeroed ones are zero, and
// releasing them gives back every counted byte.
TEST(Samples, ArraysAreAlignedAndLargeOnesStaggered) {
    // Other arrays may already be counted, so the final check compares with this value and not
    // with 0.
    const std::size_t before = SampleBytesInUse();
    std::vector<double*> arrays;
    std::set<std::uintptr_t> offsets;
    for (int k = 0; k < 8; ++k) {
        for (std::size_t n : {std::size_t{3}, std::size_t{1000}, std::size_t{1} << 17}) {
            // Odd rounds take zeroed arrays and even ones uninitialized, whose content must not be
            // read before the fill below.
            double* p = k % 2 ? AllocateZeroed(n) : AllocateUninitialized(n);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 64, 0u) << n;
            if (k % 2) {
                EXPECT_EQ(std::count(p, p + n, 0.0), static_cast<std::ptrdiff_t>(n)) << n;
            }
            // Writing every element shows that the whole requested length is usable.
            std::fill(p, p + n, 1.0);
            if (n == std::size_t{1} << 17)
                offsets.insert(reinterpret_cast<std::uintptr_t>(p) % 4096);
            arrays.push_back(p);
        }
    }
    // The eight large arrays are all alive at once, and no two may share an offset in their
    // 4096-byte page. Steps of 64 bytes leave 64 possible offsets.
    EXPECT_EQ(offsets.size(), 8u);
    for (double* p : arrays)
        FreeSamples(p);
    EXPECT_EQ(SampleBytesInUse(), before);
}

} // namespace
