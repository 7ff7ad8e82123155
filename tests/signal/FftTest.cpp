#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <latch>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "platform/ThreadPool.h"
#include "signal/Block.h"
#include "signal/Fft.h"
#include "signal/FftFourStep.h"
#include "signal/FftKernels.h"
#include "signal/Samples.h"
#include "tests/support/FftOracle.h"
#include "tests/support/Signals.h"

namespace {

using V = std::vector<double>;

V RandomSamples(int n, unsigned seed) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    V v(static_cast<std::size_t>(n));
    for (double& x : v)
        x = dist(rng);
    return v;
}

// Bitwise equality, so that -0.0 and 0.0 or two NaNs are told apart right.
::testing::AssertionResult SameBits(const V& expected, const V& actual) {
    if (expected.size() != actual.size())
        return ::testing::AssertionFailure() << "sizes differ";
    for (std::size_t i = 0; i < expected.size(); ++i)
        if (std::bit_cast<std::uint64_t>(expected[i]) != std::bit_cast<std::uint64_t>(actual[i]))
            return ::testing::AssertionFailure()
                   << "sample " << i << ": expected " << expected[i] << ", got " << actual[i];
    return ::testing::AssertionSuccess();
}

TEST(Fft, SmallTransforms) {
    const double r2 = std::sqrt(2.0);
    struct Case {
        V input, expected;
    } cases[] = {
        {{1, 1, 1, 1}, {4, 0, 0, 0}},   {{1, 0, 0, 0}, {1, 1, 1, 0}},
        {{0, 1, 0, 0}, {1, 0, -1, -1}}, {{1, 2, 3, 4}, {10, -2, -2, 2}},
        {{3, 5}, {8 * r2, -2 * r2}},
    };
    for (const Case& c : cases) {
        Block b;
        Assign(b, c.input);
        b.FFT();
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_NEAR(c.expected[i], b.At(static_cast<int>(i)), 1e-12) << i;
        EXPECT_EQ(dmComp, b.Domain());
        b.InverseFFT();
        for (std::size_t i = 0; i < c.input.size(); ++i)
            EXPECT_NEAR(c.input[i], b.At(static_cast<int>(i)), 1e-12) << i;
        EXPECT_EQ(dmTime, b.Domain());
    }
}

TEST(Fft, IntervalAndUnitFollowTheDomain) {
    Block b(1024);
    b.Interval() = 1 / 44100.0;
    b.SetUnit("sec");
    b.FFT();
    EXPECT_EQ(44100.0 / 1024, b.Interval());
    EXPECT_EQ("Hz", b.Unit());
    b.InverseFFT();
    EXPECT_DOUBLE_EQ(1 / 44100.0, b.Interval());
    EXPECT_EQ("sec", b.Unit());

    struct Case {
        const char* before;
        const char* spectrum;
        const char* after;
    } cases[] = {{"s", "Hz", "sec"}, {"SEC", "Hz", "sec"}, {"ms", "ms", "ms"}, {"", "", ""}};
    for (const Case& c : cases) {
        Block u(8);
        u.SetUnit(c.before);
        u.FFT();
        EXPECT_EQ(c.spectrum, u.Unit()) << c.before;
        u.InverseFFT();
        EXPECT_EQ(c.after, u.Unit()) << c.before;
    }
}

TEST(Fft, TablesAreBuiltOncePerSizeWhileCached) {
    ReleaseTables();
    Block b(8);
    b.FFT();
    const long builds = FftTableBuilds();
    b.FFT();
    EXPECT_EQ(builds, FftTableBuilds());
    // Both directions of one size share the set.
    b.InverseFFT();
    b.FFT();
    b.InverseFFT();
    EXPECT_EQ(builds, FftTableBuilds());
    Block c(16);
    c.InverseFFT();
    EXPECT_EQ(builds + 1, FftTableBuilds());
    // Four sets are kept: three more sizes push out the set of 8 points.
    Block d(32), e(64), f(128);
    d.FFT();
    e.FFT();
    f.FFT();
    b.FFT();
    EXPECT_EQ(builds + 5, FftTableBuilds());
    ReleaseTables();
    c.FFT();
    EXPECT_EQ(builds + 6, FftTableBuilds());
}

TEST(Fft, LargeSetsAreKeptWithinThreeTimesTheNewest) {
    ReleaseTables();
    // 2^22 points: a work array of 32 MiB and the rotations, more than
    // 32 MiB.
    Block big(1 << 22);
    big.FFT();
    const long builds = FftTableBuilds();
    big.FFT();
    big.InverseFFT();
    EXPECT_EQ(builds, FftTableBuilds());
    // A small set used last keeps the large one only up to 32 MiB.
    Block small(8);
    small.FFT();
    big.InverseFFT();
    EXPECT_EQ(builds + 2, FftTableBuilds());
    ReleaseTables();
}

// Threads that miss the same size together keep one set of it.
TEST(Fft, ThreadsMissingOneSizeTogetherKeepOneSet) {
    for (int round = 0; round < 5; ++round) {
        ReleaseTables();
        constexpr int kThreads = 8;
        std::latch start(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&start] {
                Block b(1 << 14);
                start.arrive_and_wait();
                b.FFT();
            });
        for (std::thread& t : threads)
            t.join();
        EXPECT_EQ(1, FftCachedSets()) << round;
    }
    ReleaseTables();
}

// The bound on the error of a transform of N points, relative to the
// largest value: four times 2e-16 per stage.
double Bound(int N) {
    return 2e-16 * std::max(1.0, std::log2(static_cast<double>(N))) * 4;
}

// The signals of the accuracy table: random samples, an impulse and a
// tone. Read as a split spectrum, the impulse is a single bin.
V Signal(int kind, int N) {
    if (kind == 0)
        return RandomSamples(N, static_cast<unsigned>(N));
    V x(static_cast<std::size_t>(N), 0.0);
    if (kind == 1) {
        x[static_cast<std::size_t>(N / 3)] = 1.0;
        return x;
    }
    const int bin = N / 5 + 1;
    const double w = 2 * M_PI * bin / N;
    for (int n = 0; n < N; ++n)
        x[static_cast<std::size_t>(n)] = std::cos(w * n + 0.3);
    return x;
}

TEST(Fft, TwiddlesAreTheRoundedCosinesAndSines) {
    for (int n : {1, 2, 4, 8, 16, 1 << 10, (1 << 18) + 0, 1 << 21}) {
        const int count = std::max(1, n / 2);
        V c(static_cast<std::size_t>(count)), s(c.size());
        ComputeTwiddles(n, 0, 1, count, s.data(), c.data());
        for (int k = 0; k < count; ++k) {
            // The exact values from small angles, which long double holds
            // to 1e-19 of themselves: cos a = sin(pi/2 - a), sin a =
            // sin(pi - a).
            const long double toQuarter = 2 * M_PIl * (n / 4.0L - k) / n;
            const long double toHalf = 2 * M_PIl * std::min<long double>(k, n / 2.0L - k) / n;
            // Within one ulp of the exact value.
            const auto within = [](double value, long double exact) {
                const double e = std::fabs(static_cast<double>(exact));
                return std::fabs(value - exact) <= std::nextafter(e, 2.0) - e;
            };
            ASSERT_TRUE(within(c[static_cast<std::size_t>(k)], std::sin(toQuarter)))
                << n << " " << k;
            ASSERT_TRUE(within(s[static_cast<std::size_t>(k)], -std::sin(toHalf))) << n << " " << k;
        }
    }
    // A stride picks the same entries out of the full table.
    V c(8), s(8), all(64), allS(64);
    ComputeTwiddles(128, 3, 8, 8, s.data(), c.data());
    ComputeTwiddles(128, 0, 1, 64, allS.data(), all.data());
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(all[static_cast<std::size_t>(3 + 8 * i)], c[static_cast<std::size_t>(i)]);
        EXPECT_EQ(allS[static_cast<std::size_t>(3 + 8 * i)], s[static_cast<std::size_t>(i)]);
    }
}

// Every size from 2 to 2^20, forward, inverse and there and back, against
// the exact transform.
TEST(Fft, ErrorStaysWithinTheBoundAtEverySize) {
    for (int M = 1; M <= 20; ++M) {
        const int N = 1 << M;
        for (int kind = 0; kind < 3; ++kind) {
            const V x = Signal(kind, N);
            Block b;
            Assign(b, x);
            b.FFT();
            EXPECT_LT(oracle::RelativeError(oracle::Forward(x), b.Data()), Bound(N))
                << "forward N = " << N << " kind " << kind;
            b.InverseFFT();
            EXPECT_LT(oracle::RelativeError({x.begin(), x.end()}, b.Data()), Bound(N))
                << "round trip N = " << N << " kind " << kind;
            Assign(b, x);
            b.InverseFFT();
            EXPECT_LT(oracle::RelativeError(oracle::Inverse(x), b.Data()), Bound(N))
                << "inverse N = " << N << " kind " << kind;
        }
    }
    // Odd sizes pass the size check when their half is a power of two; the
    // last sample is then left out.
    for (int N : {3, 5, 9, 17}) {
        const V x = RandomSamples(N, 7u + static_cast<unsigned>(N));
        Block b;
        Assign(b, x);
        b.FFT();
        const oracle::Exact expected = oracle::Forward(x);
        EXPECT_LT(oracle::RelativeError(expected, b.Data()), Bound(N)) << N;
        EXPECT_EQ(x.back(), b.At(N - 1)) << N;
    }
    // One sample is its own bin, scaled by 2 / sqrt(1).
    Block one;
    Assign(one, {3});
    one.InverseFFT();
    EXPECT_EQ(1.5, one.At(0));
}

TEST(Fft, SpecialValuesGoThroughAsNumbersDo) {
    // Signed zeros stay zeros, and a huge or a subnormal sample gives the
    // spectrum of an impulse of its size (subnormal values hold fewer
    // digits: within a few of their units).
    V zeros(64, 0.0);
    for (std::size_t i = 0; i < zeros.size(); i += 3)
        zeros[i] = -0.0;
    Block b;
    Assign(b, zeros);
    b.FFT();
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(0.0, b.At(i)) << i;
    for (double value : {1e300, -1e-310}) {
        V x(64, 0.0);
        x[5] = value;
        Assign(b, x);
        b.FFT();
        const oracle::Exact expected = oracle::Forward(x);
        const double error = oracle::RelativeError(expected, b.Data());
        if (std::fabs(value) > 1)
            EXPECT_LT(error, Bound(64));
        else
            EXPECT_LT(error * 2 / std::sqrt(64.0) * std::fabs(value), 1e-322);
    }
}

// Random twiddles in the layout the kernels read, for transforms of up to
// 2^M points: stage tables, coarse and fine rotations beyond them, and the
// post-processing's.
class RandomTwiddles {
public:
    explicit RandomTwiddles(int M) {
        m_Parts.reserve(64);
        stages.cos = Part(2 * fftkernels::kTableSpan);
        stages.sin = Part(2 * fftkernels::kTableSpan);
        stages.cos3 = Part(fftkernels::kTableSpan);
        stages.sin3 = Part(fftkernels::kTableSpan);
        for (int e = fftkernels::kInnerStages; e < M; ++e) {
            stages.fineCos[e] = Part(1 << fftkernels::kFineShift);
            stages.fineSin[e] = Part(1 << fftkernels::kFineShift);
            stages.coarseCos[e] = Part((1 << e) >> fftkernels::kFineShift);
            stages.coarseSin[e] = Part((1 << e) >> fftkernels::kFineShift);
        }
        post.shift = 3;
        post.fineCos = Part(8);
        post.fineSin = Part(8);
        post.coarseCos = Part(((1 << M) >> 3) + 1);
        post.coarseSin = Part(((1 << M) >> 3) + 1);
        direct.cos = Part(1 << M);
        direct.sin = Part(1 << M);
    }

    fftkernels::StageTwiddles stages;
    fftkernels::PostTwiddles post{};
    // The post-processing's twiddles read straight from a table.
    fftkernels::PostTwiddles direct{};

private:
    const double* Part(int count) {
        m_Parts.push_back(RandomSamples(count, static_cast<unsigned>(m_Parts.size())));
        return m_Parts.back().data();
    }

    std::vector<V> m_Parts;
};

// Every build this processor can run against the plain one.
TEST(Fft, EveryKernelBuildAgreesWithThePlainOne) {
    const fftkernels::Kernels& plain = fftkernels::Plain();
    EXPECT_EQ(&fftkernels::Best(), &fftkernels::Build(fftkernels::BuildCount() - 1));
    for (int k = 1; k < fftkernels::BuildCount(); ++k)
        for (int M : {2, 9, 16}) {
            const fftkernels::Kernels& best = fftkernels::Build(k);
            const int n = 1 << M;
            const RandomTwiddles tw(M);
            const V x = RandomSamples(2 * n, 5);
            const fftkernels::PostTwiddles w = tw.post;
            V re1(static_cast<std::size_t>(n)), im1(re1.size()), re2(re1.size()), im2(re1.size());
            const int tiles = fftkernels::LoadPieces(M);
            // Points k and n - k together, for k <= n / 2; in pieces, backwards.
            const int pairs = n / 2 + 1;
            plain.preInverse(M, x.data(), re1.data(), im1.data(), w, 0, pairs);
            for (int begin = (pairs - 1) / 24 * 24; begin >= 0; begin -= 24)
                best.preInverse(M, x.data(), re2.data(), im2.data(), w, begin,
                                std::min(begin + 24, pairs));
            EXPECT_TRUE(SameBits(re1, re2)) << k << " " << M;
            EXPECT_TRUE(SameBits(im1, im2)) << k << " " << M;
            V re3(re1.size()), im3(re1.size()), re4(re1.size()), im4(re1.size());
            plain.loadSplit(M, re1.data(), im1.data(), re3.data(), im3.data(), 0, tiles);
            for (int end = tiles; end > 0; end -= std::min(end, 3))
                best.loadSplit(M, re1.data(), im1.data(), re4.data(), im4.data(),
                               std::max(0, end - 3), end);
            EXPECT_TRUE(SameBits(re3, re4)) << k << " " << M;
            EXPECT_TRUE(SameBits(im3, im4)) << k << " " << M;
            plain.loadInPlace(M, re1.data(), im1.data(), 0, tiles);
            for (int end = tiles; end > 0; end -= std::min(end, 3))
                best.loadInPlace(M, re2.data(), im2.data(), std::max(0, end - 3), end);
            EXPECT_TRUE(SameBits(re1, re2)) << k << " " << M;
            EXPECT_TRUE(SameBits(im1, im2)) << k << " " << M;
            plain.loadForward(M, x.data(), re1.data(), im1.data(), 0, tiles);
            for (int end = tiles; end > 0; end -= std::min(end, 3))
                best.loadForward(M, x.data(), re2.data(), im2.data(), std::max(0, end - 3), end);
            EXPECT_TRUE(SameBits(re1, re2)) << k << " " << M;
            EXPECT_TRUE(SameBits(im1, im2)) << k << " " << M;
            plain.runStages(M, re1.data(), im1.data(), tw.stages, nullptr);
            best.runStages(M, re2.data(), im2.data(), tw.stages, nullptr);
            EXPECT_TRUE(SameBits(re1, re2)) << k << " " << M;
            EXPECT_TRUE(SameBits(im1, im2)) << k << " " << M;

            V out1(static_cast<std::size_t>(2 * n)), out2(out1.size());
            // Bins k and n - k together, for k <= n / 2; in pieces, backwards.
            plain.postProcess(n, re1.data(), im1.data(), 0.25, 0.7, w, out1.data(), 0, pairs);
            for (int begin = (pairs - 1) / 24 * 24; begin >= 0; begin -= 24)
                best.postProcess(n, re1.data(), im1.data(), 0.25, 0.7, w, out2.data(), begin,
                                 std::min(begin + 24, pairs));
            EXPECT_TRUE(SameBits(out1, out2)) << k << " " << M;
            plain.postProcess(n, re1.data(), im1.data(), 0.25, 0.7, tw.direct, out1.data(), 0,
                              pairs);
            for (int begin = (pairs - 1) / 24 * 24; begin >= 0; begin -= 24)
                best.postProcess(n, re1.data(), im1.data(), 0.25, 0.7, tw.direct, out2.data(),
                                 begin, std::min(begin + 24, pairs));
            EXPECT_TRUE(SameBits(out1, out2)) << k << " " << M;
            plain.preInverse(M, x.data(), re1.data(), im1.data(), tw.direct, 0, pairs);
            best.preInverse(M, x.data(), re2.data(), im2.data(), tw.direct, 0, pairs);
            EXPECT_TRUE(SameBits(re1, re2)) << k << " " << M;
            EXPECT_TRUE(SameBits(im1, im2)) << k << " " << M;

            const int taps = M * 7;
            // The kernels read taps samples of w and n + taps - 1 samples of x.
            const V kernel = RandomSamples(taps, 6), padded = RandomSamples(n + taps - 1, 7);
            V y1(static_cast<std::size_t>(n)), y2(y1.size());
            plain.convolve(padded.data(), kernel.data(), taps, y1.data(), n, false);
            best.convolve(padded.data(), kernel.data(), taps, y2.data(), n, false);
            EXPECT_TRUE(SameBits(y1, y2)) << k << " " << M;
            // The same sums made in two tap ranges.
            const int split = taps / 3;
            best.convolve(padded.data(), kernel.data(), split, y2.data(), n, false);
            best.convolve(padded.data() + split, kernel.data() + split, taps - split, y2.data(), n,
                          true);
            EXPECT_TRUE(SameBits(y1, y2)) << k << " " << M;
        }
}

TEST(FftDeath, SizesThatAreNotPowersOfTwoStop) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int n : {0, 1, 6, 12}) {
        Block b(n);
        EXPECT_DEATH(b.FFT(), "\\(1 << M\\) == N") << n;
    }
    for (int n : {0, 3, 12}) {
        Block b(n);
        EXPECT_DEATH(b.InverseFFT(), "\\(1 << M\\) == N") << n;
    }
}

} // namespace

namespace {

TEST(Fft, CachedSetsAreGivenBackWhenTheBudgetRunsOut) {
    ReleaseTables();
    const std::size_t before = SampleBytesInUse();
    {
        Block b(1 << 18);
        b.FFT();
        // The block (2 MiB) and the cached set's work array (2 MiB).
        const std::size_t cached = SampleBytesInUse() - before - (std::size_t{2} << 20);
        EXPECT_GE(cached, std::size_t{2} << 20);
        SetSampleBudget(SampleBytesInUse() + (std::size_t{1} << 20));
        Block other(1 << 18); // 2 MiB: fits only once the set is given back
        EXPECT_EQ(other.GetSize(), 1 << 18);
        SetSampleBudget(0);
    }
    EXPECT_EQ(SampleBytesInUse(), before);
}

} // namespace

namespace {

// The stage pieces for several threads, run in an order no thread would
// keep (last block first, column pieces backwards), do exactly the
// butterflies of runStages, in every build: the same bits for any number of
// threads.
TEST(Fft, StagePiecesGiveTheBitsOfTheWholeRun) {
    for (int k = 0; k < fftkernels::BuildCount(); ++k) {
        const fftkernels::Kernels& kernels = fftkernels::Build(k);
        for (int M : {16, 17, 18, 19}) {
            const int n = 1 << M;
            const RandomTwiddles tw(M);
            const V re = RandomSamples(n, 5), im = RandomSamples(n, 6);
            V re1 = re, im1 = im, re2 = re, im2 = im;
            kernels.runStages(M, re1.data(), im1.data(), tw.stages, nullptr);
            const int blocks = 1 << (M - fftkernels::kInnerStages);
            for (int b = blocks - 1; b >= 0; --b)
                kernels.innerBlocks(M, re2.data(), im2.data(), tw.stages, b, b + 1);
            for (int s = fftkernels::kInnerStages + 1; s <= M; s += 2) {
                const int half = 1 << (s - 1);
                const int piece = half / 4 + 8; // uneven pieces, multiples of 8
                for (int end = half; end > 0; end -= piece)
                    kernels.outerColumns(M, s, re2.data(), im2.data(), tw.stages,
                                         std::max(0, end - piece), end);
            }
            EXPECT_TRUE(SameBits(re1, re2)) << k << " " << M;
            EXPECT_TRUE(SameBits(im1, im2)) << k << " " << M;
        }
    }
}

} // namespace

namespace {

// Large transforms run their stages on the pool: with 1, 2 and 7 threads
// they give the same bits.
TEST(Fft, LargeTransformsGiveTheSameBitsOnAnyNumberOfThreads) {
    for (int M : {17, 19}) {
        const int n = 1 << M;
        const V x = RandomSamples(n, 20u + static_cast<unsigned>(M));
        V forward, inverse;
        for (int threads : {1, 2, 7}) {
            SetThreadCount(threads);
            Block b;
            Assign(b, x);
            b.FFT();
            if (threads == 1)
                forward = Samples(b);
            EXPECT_TRUE(SameBits(forward, Samples(b))) << M << " " << threads;
            Assign(b, x);
            b.InverseFFT();
            if (threads == 1)
                inverse = Samples(b);
            EXPECT_TRUE(SameBits(inverse, Samples(b))) << M << " " << threads;
        }
    }
    SetThreadCount(0);
}

} // namespace

namespace {

// The inverse transform of the sizes beyond the caches goes by the matrix of rows and columns:
// within the bound of the exact transform (there and back too), with the same bits on any number
// of threads and in every kernel build.
TEST(Fft, LargeInverseTransformsByTheMatrixKeepTheBoundAndTheBits) {
    const int N = 1 << 22;
    const std::unique_ptr<const TFourStepPlan> plan = MakeFourStepPlan(N);
    ASSERT_NE(plan, nullptr);
    EXPECT_EQ(MakeFourStepPlan(N / 2), nullptr);
    const V x = RandomSamples(N, 40);
    Block b;
    Assign(b, x);
    b.InverseFFT();
    const V inverse = Samples(b);
    EXPECT_LT(oracle::RelativeError(oracle::Inverse(x), inverse.data()), Bound(N));
    Assign(b, x);
    b.FFT();
    b.InverseFFT();
    EXPECT_LT(oracle::RelativeError({x.begin(), x.end()}, b.Data()), Bound(N));
    for (int threads : {2, 7}) {
        SetThreadCount(threads);
        Assign(b, x);
        b.InverseFFT();
        EXPECT_TRUE(SameBits(inverse, Samples(b))) << threads;
    }
    SetThreadCount(3);
    const RandomTwiddles tw(21);
    V plain;
    for (int k = 0; k < fftkernels::BuildCount(); ++k) {
        V y = x, work(plan->workCount);
        FourStepInverse(*plan, k, tw.stages, tw.post, y.data(), work.data(), nullptr);
        if (k == 0)
            plain = y;
        EXPECT_TRUE(SameBits(plain, y)) << k;
    }
    SetThreadCount(0);
}

} // namespace
