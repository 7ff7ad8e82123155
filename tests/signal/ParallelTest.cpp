// The block operations that run on the thread pool give the same bits at 1,
// 2 and many threads as their definition: convolution against its
// ascending sum (signed zeros, infinities and NaN in the input or the
// kernel), histogram counts against counting one by one.
#include "platform/ThreadPool.h"
#include "signal/Block.h"
#include "tests/support/ConvolveOracle.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using V = std::vector<double>;

class ParallelTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { SetThreadCount(GetParam()); }
    void TearDown() override { SetThreadCount(0); }
};

// The samples' bits; every NaN reads as one, whatever its sign and payload
// (which of two NaN operands an addition passes on is the processor's and
// the compiler's choice).
std::string Bits(V v) {
    for (double& s : v)
        if (std::isnan(s))
            s = std::numeric_limits<double>::quiet_NaN();
    return std::string(reinterpret_cast<const char*>(v.data()), sizeof(double) * v.size());
}

// Random samples with some signed zeros (and, when asked, a few
// infinities and NaN).
V RandomSamples(int n, unsigned seed, bool special) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> d(-1.0, 1.0);
    V v(static_cast<std::size_t>(n));
    for (double& s : v) {
        const unsigned r = static_cast<unsigned>(rng() % 16);
        s = r == 0 ? 0.0 : r == 1 ? -0.0 : d(rng);
    }
    if (special && n > 2) {
        v[static_cast<std::size_t>(n / 3)] = std::numeric_limits<double>::infinity();
        v[static_cast<std::size_t>(2 * n / 3)] = std::numeric_limits<double>::quiet_NaN();
    }
    return v;
}

TEST_P(ParallelTest, ConvolveGivesTheAscendingSum) {
    struct Case {
        int n, taps;
        bool specialInput, specialKernel;
    } cases[] = {
        {5000, 1, false, false},    {5000, 2, false, false},    {5000, 101, false, false},
        {5000, 3000, false, false}, {3000, 5001, false, false}, {4000, 4000, false, false},
        {5000, 101, true, false},   {5000, 101, false, true},   {3000, 2999, false, true},
        {2500, 4001, true, true},   {33, 7, false, false},      {0, 5, false, false},
    };
    for (const Case& c : cases) {
        const V x = RandomSamples(c.n, 1 + static_cast<unsigned>(c.taps), c.specialInput);
        V k = RandomSamples(c.taps, 2, c.specialKernel);
        for (double& v : k)
            v *= 1e-3; // keeps the sums finite
        Block bx, bk;
        Assign(bx, x);
        Assign(bk, k);
        bx.Convolve(bk);
        EXPECT_EQ(Bits(ConvolveByDefinition(x, k)), Bits(Samples(bx)))
            << c.n << " " << c.taps << " " << c.specialInput << c.specialKernel;
        // The block as its own kernel reads the samples it had.
        Block self;
        Assign(self, x);
        self.Convolve(self);
        EXPECT_EQ(Bits(ConvolveByDefinition(x, x)), Bits(Samples(self))) << c.n;
    }
}

// The counts of the definition: each sample's bin found alone and 1.0 added
// to it.
V HistogramByDefinition(const V& x, int from, int to, V bins, double start, double width) {
    const int n = static_cast<int>(bins.size());
    for (int i = from; i <= to; ++i) {
        const double c = (x[static_cast<std::size_t>(i)] - start) / width;
        const int b = std::isnan(c) || c < 0 ? 0 : c > n - 1 ? n - 1 : static_cast<int>(c);
        bins[static_cast<std::size_t>(b)] += 1;
    }
    return bins;
}

TEST_P(ParallelTest, HistogramCountsEverySampleOnce) {
    const int n = 700000;
    V x = RandomSamples(n, 9, true);
    for (int i = 0; i < n; i += 997)
        x[static_cast<std::size_t>(i)] = i % 2 ? -std::numeric_limits<double>::infinity() : 1.0;
    struct Case {
        int bins, from, to;
        double start, width, initial;
    } cases[] = {
        {100, 0, n - 1, -1.0, 0.02, 0.0},    {7, 3, n - 5, -0.5, 0.1, 0.5},
        {5000, 0, n - 1, -1.0, 0.0004, 2.0}, {1, 0, n - 1, 0.0, 1.0, 0x1p53},
        {3, 10, 10, 0.0, 1.0, 0.0},
    };
    Block src;
    Assign(src, x);
    for (const Case& c : cases) {
        Block target;
        Assign(target, V(static_cast<std::size_t>(c.bins), c.initial));
        target.Start() = c.start;
        target.Interval() = c.width;
        src.Histogram(target, c.from, c.to);
        EXPECT_EQ(Bits(HistogramByDefinition(x, c.from, c.to,
                                             V(static_cast<std::size_t>(c.bins), c.initial),
                                             c.start, c.width)),
                  Bits(Samples(target)))
            << c.bins << " " << c.from << " " << c.to;
    }
}

INSTANTIATE_TEST_SUITE_P(Threads, ParallelTest, ::testing::Values(1, 2, 7));

} // namespace
