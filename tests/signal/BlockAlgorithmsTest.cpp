/*
 * Block's longer algorithms are run on small inputs whose results can be worked out by hand, and
 * on random ones compared with a plain reference. Spectra are stored with the real parts in the
 * first half and the imaginary parts in the second, which the expected values of the spectrum
 * tests rely on. Convolution is compared bit for bit, so a change in the order of its additions
 * counts as a failure. The last test checks that broken preconditions end the process with the
 * failed condition in the message.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "signal/Block.h"
#include "tests/support/ConvolveOracle.h"
#include "tests/support/Expect.h"
#include "tests/support/Signals.h"

namespace {

using V = std::vector<double>;

// LinkZeros joins the neighbours of a zero run by a line: 2, 0, 0, 8 becomes 2, 4, 6, 8.
// HermiteZeros uses 3t^2-2t^3: at t = 1/3 that is 7/27, so 2 + 6*7/27 = 3.5556. Open leaves zeros
// at the ends alone; closed treats the block as a ring, so the run after 8 continues at index 0
// towards the 2.
TEST(BlockAlgorithms, GapFilling) {
    struct Case {
        const char* name;
        std::function<void(Block&)> op;
        V input, expected;
    } cases[] = {
        {"link", [](Block& b) { b.LinkZeros(); }, {0, 2, 0, 0, 8, 0}, {0, 2, 4, 6, 8, 0}},
        {"link both ends", [](Block& b) { b.LinkZeros(); }, {1, 0, 0, 4}, {1, 2, 3, 4}},
        {"link zeros", [](Block& b) { b.LinkZeros(); }, {0, 0, 0}, {0, 0, 0}},
        {"link one", [](Block& b) { b.LinkZeros(); }, {5}, {5}},
        {"link two runs",
         [](Block& b) { b.LinkZeros(); },
         {2, 0, 4, 0, 0, -2},
         {2, 3, 4, 2, 0, -2}},
        {"open",
         [](Block& b) { b.HermiteZeros(false); },
         {0, 2, 0, 0, 8, 0},
         {0, 2, 3.5556, 6.4444, 8, 0}},
        {"closed",
         [](Block& b) { b.HermiteZeros(true); },
         {0, 2, 0, 0, 8, 0},
         {3.5556, 2, 3.5556, 6.4444, 8, 6.4444}},
        {"closed single", [](Block& b) { b.HermiteZeros(true); }, {0, 0, 3, 0}, {3, 3, 3, 3}},
        {"closed zeros", [](Block& b) { b.HermiteZeros(true); }, {0, 0, 0}, {0, 0, 0}},
        {"closed full", [](Block& b) { b.HermiteZeros(true); }, {1, 2}, {1, 2}},
    };
    for (const Case& c : cases) {
        Block b;
        Assign(b, c.input);
        c.op(b);
        // The tolerance fits expected values written with four decimals.
        ExpectNear(Samples(b), c.expected, 5e-5);
        Block empty;
        c.op(empty);
        EXPECT_EQ(0, empty.GetSize()) << c.name;
    }
}

TEST(BlockAlgorithms, HermiteRunRisesMonotonicallyThroughTheMiddle) {
    Block b(2001);
    b.At(0) = 1;
    b.At(2000) = 5;
    b.HermiteZeros(false);
    // The curve is flat at both ends, where the first step is only about 3e-6, so the strict
    // comparison needs the full precision there.
    for (int i = 1; i <= 2000; ++i)
        ASSERT_LT(b.At(i - 1), b.At(i)) << i;
    EXPECT_EQ(3.0, b.At(1000));
    EXPECT_EQ(5.0, b.At(2000));
}

TEST(BlockAlgorithms, HistogramAddsCounts) {
    Block src;
    Assign(src, {0.5, 1.5, 1.9, 7, -3, NAN});
    Block bins(3);
    bins.Start() = 0;
    bins.Interval() = 1;
    // Values outside the bins go to the nearest end: -3 counts in bin 0 and 7 in bin 2.
    src.Histogram(bins, 0, 4);
    EXPECT_EQ(V({2, 2, 1}), Samples(bins));
    // An end of -1 means the last sample, so the NaN now takes part and lands in bin 0: 2 + 2 + 1
    // = 5.
    src.Histogram(bins, 0, -1);
    EXPECT_EQ(V({5, 4, 2}), Samples(bins));
    // A start after the end is an empty range and adds nothing.
    src.Histogram(bins, 3, 2);
    EXPECT_EQ(V({5, 4, 2}), Samples(bins));

    // Counts added to values where +1 rounds: the same as adding one by one.
    Block ones;
    Assign(ones, V(5, 0.25));
    Block big;
    Assign(big, {0x1p53, 0.5});
    big.Interval() = 1;
    ones.Histogram(big, 0, -1);
    // 2^53 + 1 rounds back to 2^53, five times over. Adding the count 5 in one step would give
    // 2^53 + 4.
    EXPECT_EQ(V({0x1p53, 0.5}), Samples(big));
    Assign(big, {0.5, 0});
    big.Interval() = 1;
    ones.Histogram(big, 0, -1);
    EXPECT_EQ(V({5.5, 0}), Samples(big));
}

// The result is the full convolution from index K/2, cut to the length of x, with zeros assumed
// outside. For {1, 1} the full result is 1, 3, 5, 3 and K/2 is 1, which leaves 3, 5, 3.
TEST(BlockAlgorithms, ConvolveSmallKernels) {
    struct Case {
        V kernel, expected;
    } cases[] = {
        {{1}, {1, 2, 3}},
        {{0, 1, 0}, {1, 2, 3}},
        {{1, 1, 1}, {3, 6, 5}},
        {{1, 1}, {3, 5, 3}},
        {{1, 2, 3, 4, 5, 6, 7}, {16, 22, 28}},
    };
    for (const Case& c : cases) {
        Block x, k;
        Assign(x, {1, 2, 3});
        Assign(k, c.kernel);
        x.Interval() = 0.5;
        x.Convolve(k);
        EXPECT_EQ(c.expected, Samples(x));
        EXPECT_EQ(0.5, x.Interval());
        // The kernel must come back unchanged, with its range check switched on.
        EXPECT_EQ(c.kernel, Samples(k));
        EXPECT_TRUE(k.DoCheckRange());
    }
}

// Floating point sums depend on their order, so a faster method has to add the products in
// ascending order to match exactly. The sizes include kernels longer than the block.
TEST(BlockAlgorithms, ConvolveIsTheAscendingSumBitForBit) {
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> dist(-1, 1);
    for (int n : {1, 5, 31, 100, 1000}) {
        for (int K : {1, 2, 7, 64, 101, 1500}) {
            V x(static_cast<std::size_t>(n)), k(static_cast<std::size_t>(K));
            for (double& v : x)
                v = dist(rng);
            for (double& v : k)
                v = dist(rng);
            Block bx, bk;
            Assign(bx, x);
            Assign(bk, k);
            bx.Convolve(bk);
            ASSERT_EQ(ConvolveByDefinition(x, k), Samples(bx)) << n << " " << K;
        }
    }
}

// With the target as its own kernel, writing in place would feed new samples into later sums. The
// right answer is 4, 10, 12, taken from the full 1, 4, 10, 12, 9.
TEST(BlockAlgorithms, ConvolveWithItselfReadsTheOriginalKernel) {
    Block b;
    Assign(b, {1, 2, 3});
    b.Convolve(b);
    EXPECT_EQ(ConvolveByDefinition({1, 2, 3}, {1, 2, 3}), Samples(b));
    EXPECT_TRUE(b.DoCheckRange());
}

TEST(BlockAlgorithms, SpectrumOperations) {
    Block s;
    Assign(s, {1, 0, 0, -1});
    s.Start() = 2;
    s.Interval() = 0.25;
    Block module(2), phase(2);
    s.ModPhase(module, phase);
    EXPECT_EQ(V({1, 1}), Samples(module));
    // The second value is 0 - 1i and its phase is +90, so the sign is the opposite of atan2(im,
    // re).
    ExpectNear(Samples(phase), {0, 90}, 1e-12);
    EXPECT_EQ(2, phase.Start());
    EXPECT_EQ(0.25, module.Interval());

    Block w;
    Assign(w, {0, 4, 0, 0});
    w.Domain() = dmComp;
    w.HammingWindow();
    // Each value becomes half of itself less a quarter of its two neighbours, a missing neighbour
    // counting as 0: the first is 0/2 - 4/4 = -1.
    EXPECT_EQ(V({-1, 2, 0, 0}), Samples(w));
    Assign(w, {1, 2, 3, 4, 5, 6});
    w.Domain() = dmComp;
    w.HammingWindow();
    // Real and imaginary halves are windowed apart: 3/2 - 2/4 = 1 ends the first half without
    // looking at the 4 that follows it.
    EXPECT_EQ(V({0, 0, 1, 0.75, 0, 1.75}), Samples(w));

    Block p;
    Assign(p, {3, 1, 4, 2});
    p.PowerSpectrum();
    // 3 + 4i gives 9 + 16 = 25 and 1 + 2i gives 5; the upper half is cleared.
    EXPECT_EQ(V({25, 5, 0, 0}), Samples(p));
    EXPECT_EQ(dmPower, p.Domain());
    p.PowerSpectrum();
    EXPECT_EQ(V({625, 25, 0, 0}), Samples(p));
}

// The order is fixed by the domains: the window needs the complex spectrum that FFT leaves, so it
// has to come before PowerSpectrum.
TEST(BlockAlgorithms, SpectralDensityChainsTheSteps) {
    std::mt19937_64 rng(9);
    std::uniform_real_distribution<double> dist(-1, 1);
    for (bool hamming : {false, true}) {
        for (bool decibel : {false, true}) {
            Block a(64), b(64);
            for (int i = 0; i < 64; ++i)
                a.At(i) = b.At(i) = dist(rng);
            a.SpectralDensity(hamming, decibel);
            b.FFT();
            if (hamming)
                b.HammingWindow();
            b.PowerSpectrum();
            if (decibel)
                b.ToDecibel();
            EXPECT_EQ(Samples(b), Samples(a));
            EXPECT_EQ(dmPower, a.Domain());
        }
    }
}

TEST(BlockAlgorithmsDeath, PreconditionsStopWithTheirCondition) {
    // The threadsafe style runs the test binary again for each death check, so threads of this
    // process cannot disturb the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Block b(4);
    EXPECT_DEATH(b.HammingWindow(), "m_eDomain==dmComp");
    Block bins;
    EXPECT_DEATH(b.Histogram(bins, 0, -1), "bins > 0");
    Block small(1), enough(2);
    // A block of 4 has a spectrum of 2 values, so a module of size 1 is too small.
    EXPECT_DEATH(b.ModPhase(small, enough), "module.GetSize\\(\\) >= h");
}

} // namespace
