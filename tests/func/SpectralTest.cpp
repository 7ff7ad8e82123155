// The spectral functions, run from scripts on registered signals.
#include "FuncTestUtil.h"

#include <cmath>

namespace {

using Samples_t = std::vector<double>;

// Builds n repeatable samples from a sine, a cosine and an offset of -0.5, so two signals made
// with the same n are identical. The first sample is 0.3 - 0.5 = -0.2.
Samples_t Ramp(int n) {
    Samples_t v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        v[static_cast<std::size_t>(i)] = std::sin(0.37 * i) + 0.3 * std::cos(1.1 * i) - 0.5;
    return v;
}

// A spectrum of N samples keeps real parts in its first half and imaginary parts in its second.
// Bin 0 has no imaginary part, so slot N/2 holds the real bin N/2 instead. For {1, 2, 3, 4}, bin 0
// is 10, bin 1 is -2 + 2i and bin 2 is -2, stored as {10, -2, -2, 2}.
TEST_F(FuncTest, FFTAndTFFRoundTrip) {
    Make("x", {1, 2, 3, 4});
    EXPECT_TRUE(Run("!FFT(x)").ok);
    ExpectNear(Samples("x"), {10, -2, -2, 2}, 1e-12, "FFT");
    EXPECT_EQ(DataManager.FindBlock("x")->Domain(), dmComp);

    // FFT leaves its sums unscaled (bin 0 above is 10, not 2.5), so TFF has to take the factor N
    // out again for the samples to return.
    const Samples_t input = Ramp(1024);
    Make("x", input);
    EXPECT_TRUE(Run("!FFT(x)\n!TFF(x)").ok);
    ExpectNear(Samples("x"), input, 1e-9, "round trip");
    EXPECT_EQ(DataManager.FindBlock("x")->Domain(), dmTime);
}

TEST_F(FuncTest, TransformsRefuseSizesTheyCannotTake) {
    struct Case {
        const char* script;
        Samples_t input;
        const char* message;
    };
    // The size must be a power of two and at least 2: 1000 and 0 fail the first rule, while 1 is
    // 2^0 and fails only the second. Hamming is refused here for the domain, not the size.
    const Case cases[] = {
        {"!FFT(x)", Samples_t(1000, 1.0), "Signal size is not 2^M 1000"},
        {"!SpDens(x; 1; 1)", Samples_t(1000, 1.0), "Signal size is not 2^M 1000"},
        {"!FFT(x)", {}, "Signal size is not 2^M 0"},
        {"!FFT(x)", {5}, "Signal size 1 is too small for the transform"},
        {"!SpDens(x; 0; 0)", {5}, "Signal size 1 is too small for the transform"},
        {"!Hamming(x)", {1, 2}, "Not in complex domain"},
    };
    for (const Case& c : cases) {
        Make("x", c.input);
        EXPECT_EQ(Run(c.script).output, std::string(c.message) + "\r\n") << c.script;
        // A refusal must come before any change, so both samples and domain are compared with what
        // went in.
        EXPECT_EQ(Samples("x"), c.input) << c.script;
        EXPECT_EQ(DataManager.FindBlock("x")->Domain(), dmTime) << c.script;
    }
    // TFF accepts the single sample that FFT refuses.
    Make("x", {5});
    EXPECT_TRUE(Run("!TFF(x)").ok);
    Make("p", {1, 2, 0, 0}, dmPower);
    EXPECT_EQ(Run("!Hamming(p)").output, "Not in complex domain\r\n");
}

TEST_F(FuncTest, HammingAndPowerSpectrumOfAComplexSpectrum) {
    // Bin 1 is 4 and the rest is zero. The window halves each bin and takes a quarter of its
    // neighbour away: bin 1 becomes 4/2 = 2 and bin 0 becomes 0 - 4/4 = -1.
    Make("c", {0, 4, 0, 0}, dmComp);
    EXPECT_TRUE(Run("!Hamming(c)").ok);
    EXPECT_EQ(Samples("c"), (Samples_t{-1, 2, 0, 0}));

    // Each power adds the squares of slots i and i + 4: 9 + 1 = 10, 1 + 1 = 2, 16 + 1 = 17, 4 + 1
    // = 5. The signal keeps its size, with the upper half zeroed.
    Make("c", {3, 1, 4, 2, 1, 1, 1, 1}, dmComp);
    EXPECT_TRUE(Run("!SXX(c)").ok);
    EXPECT_EQ(Samples("c"), (Samples_t{10, 2, 17, 5, 0, 0, 0, 0}));
    EXPECT_EQ(DataManager.FindBlock("c")->Domain(), dmPower);
}

TEST_F(FuncTest, SpectralDensityIsTransformThenPowerSpectrum) {
    const Samples_t input = Ramp(64);
    Make("a", input);
    Make("b", input);
    EXPECT_TRUE(Run("!SpDens(a; 0; 0)\n!FFT(b)\n!SXX(b)").ok);
    // Compared exactly, without a tolerance: SpDens has to give the same bits as the separate
    // steps. Its second argument switches the Hamming step on, its third the decibel scale.
    EXPECT_EQ(Samples("a"), Samples("b"));
    EXPECT_EQ(DataManager.FindBlock("a")->Domain(), dmPower);

    Make("a", input);
    Make("b", input);
    EXPECT_TRUE(Run("!SpDens(a; 1; 0)\n!FFT(b)\n!Hamming(b)\n!SXX(b)").ok);
    EXPECT_EQ(Samples("a"), Samples("b"));

    // The samples add up to 10, hence 10 * log10(10 * 10) = 20.
    Make("d", {2.5, 2.5, 2.5, 2.5}); // bin 0 has power 100
    EXPECT_TRUE(Run("!SpDens(d; 0; 1)").ok);
    EXPECT_NEAR(Samples("d")[0], 20.0, 1e-12);
}

TEST_F(FuncTest, ModPhaseCreatesOrReusesItsOutputs) {
    // Start and interval are set on the source so that the loop below can see them carried over to
    // both outputs.
    Block& source = Make("src", Ramp(16), dmComp);
    source.Start() = 2.0;
    source.Interval() = 0.5;
    EXPECT_TRUE(Run("!ModPhase(src; m; p)").ok);
    for (const char* name : {"m", "p"}) {
        const Block* b = DataManager.FindBlock(name);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->GetSize(), 8);
        EXPECT_EQ(b->Unit(), "Hz");
        EXPECT_EQ(b->Start(), 2.0);
        EXPECT_EQ(b->Interval(), 0.5);
    }
    const Block* m = DataManager.FindBlock("m");
    // p now has the wrong size, so this run must resize it to 8.
    Make("p", {1, 2, 3});
    EXPECT_TRUE(Run("!ModPhase(src; m; p)").ok);
    EXPECT_EQ(DataManager.FindBlock("m"), m); // overwritten in place
    EXPECT_EQ(DataManager.FindBlock("p")->GetSize(), 8);

    // Half of one sample rounds down to none: the outputs become empty but still get their unit.
    // The source is in the time domain, which ModPhase accepts.
    Make("one", {3});
    EXPECT_TRUE(Run("!ModPhase(one; m; p)").ok);
    EXPECT_EQ(DataManager.FindBlock("m")->GetSize(), 0);
    EXPECT_EQ(DataManager.FindBlock("p")->Unit(), "Hz");
}

TEST_F(FuncTest, ModPhaseIntoItsOwnSourceReadsTheSourceFirst) {
    // Bin 0 is 1 + 0i and bin 1 is 0 - 1i. The phase is in degrees with the sign of the imaginary
    // part turned, so bin 1 gives +90. Writing the module into s before the phase is computed
    // would spoil the second result.
    Make("s", {1, 0, 0, -1});
    EXPECT_TRUE(Run("!ModPhase(s; s; p)").ok);
    ExpectNear(Samples("s"), {1, 1}, 1e-12, "module");
    ExpectNear(Samples("p"), {0, 90}, 1e-12, "phase");
}

TEST_F(FuncTest, DeModPhaseChecksSizes) {
    struct Case {
        int target, module, phase;
        const char* message; // empty: success
    };
    // Module and phase need equal sizes, each half the target's, rounded down: 9 / 2 = 4 passes. A
    // half of zero is refused even when all agree, and the message then reports a target of 1 as
    // 0.
    const Case cases[] = {
        {8, 4, 4, ""},
        {8, 4, 3, "Wrong signal sizes: 8, 4, 3"},
        {9, 4, 4, ""},
        {1, 0, 0, "Wrong signal sizes: 0, 0, 0"},
        {0, 4, 4, "Wrong signal sizes: 0, 4, 4"},
    };
    for (const Case& c : cases) {
        Make("t", Samples_t(static_cast<std::size_t>(c.target), 7.0));
        Make("m", Samples_t(static_cast<std::size_t>(c.module), 1.0));
        Make("p", Samples_t(static_cast<std::size_t>(c.phase), 0.0));
        const ScriptResult r = Run("!DeModPhase(t; m; p)");
        if (*c.message == '\0') {
            EXPECT_TRUE(r.ok) << c.target << r.output;
        } else {
            EXPECT_EQ(r.output, std::string(c.message) + "\r\n");
            EXPECT_EQ(Samples("t"), Samples_t(static_cast<std::size_t>(c.target), 7.0));
        }
    }
    EXPECT_EQ(Run("!DeModPhase(t; nom; p)").output, "Signal not found: nom\r\n");
}

TEST_F(FuncTest, DeModPhaseComposesWhatModPhaseDecomposed) {
    const Samples_t input = Ramp(16);
    Block& x = Make("x", input);
    // This interval is followed through the whole chain, from x into m and from m into y.
    x.Interval() = 1.0 / 8000;
    EXPECT_TRUE(Run("!FFT(x)\n!ModPhase(x; m; p)").ok);
    const Samples_t spectrum = Samples("x");
    Make("y", Samples_t(17, 5.0));
    EXPECT_TRUE(Run("!DeModPhase(y; m; p)").ok);
    Samples_t composed = Samples("y");
    EXPECT_EQ(composed.back(), 5.0); // the odd trailing sample keeps its value
    composed.pop_back();
    ExpectNear(composed, spectrum, 1e-12, "composed spectrum");
    const Block* y = DataManager.FindBlock("y");
    EXPECT_EQ(y->Domain(), dmComp);
    EXPECT_EQ(y->Interval(), DataManager.FindBlock("m")->Interval());

    // With 16 samples nothing trails, so TFF can take z back to the input. That works only if
    // DeModPhase undoes the turned phase sign and restores the bin kept in slot N/2.
    Make("z", Samples_t(16, 0.0));
    EXPECT_TRUE(Run("!DeModPhase(z; m; p)\n!TFF(z)").ok);
    ExpectNear(Samples("z"), input, 1e-9, "back in time");
}

TEST_F(FuncTest, ConvolutionTakesTheKernelFirst) {
    struct Case {
        Samples_t kernel, input, expected;
    };
    // The result replaces the input and keeps its size, with zeros assumed beyond the ends. The
    // kernel is centred on index size / 2, so {1, 1} adds each sample to the next one: 1 + 2, 2 +
    // 3, 3 + 0. An empty kernel sums nothing and gives zeros.
    const Case cases[] = {
        {{1}, {1, 2, 3}, {1, 2, 3}},
        {{0, 1, 0}, {1, 2, 3}, {1, 2, 3}},
        {{1, 1, 1}, {0, 0, 1, 0, 0}, {0, 1, 1, 1, 0}},
        {{1, 1}, {1, 2, 3}, {3, 5, 3}},
        {{}, {1, 2}, {0, 0}},
        {{1, 2, 3}, {}, {}},
    };
    for (const Case& c : cases) {
        Make("k", c.kernel);
        Make("x", c.input);
        EXPECT_TRUE(Run("!Convolution(k; x)").ok);
        EXPECT_EQ(Samples("x"), c.expected);
        EXPECT_EQ(Samples("k"), c.kernel);
    }
}

} // namespace
