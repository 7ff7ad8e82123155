// The Butterworth filters from scripts: what they refuse, the parameters
// they keep, a stop in the middle. Their values against scipy are checked
// by tests/python/test_filters.py, through the same functions.
#include "FuncTestUtil.h"

#include <cmath>

#include "platform/RunControl.h"
#include "platform/ThreadPool.h"

namespace {

std::vector<double> Noise(int n) {
    std::vector<double> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        v[static_cast<std::size_t>(i)] = std::sin(0.37 * i * i) + 0.3 * std::cos(1.1 * i);
    return v;
}

TEST_F(FuncTest, FiltersRefuseWithTheParameterNamed) {
    struct Case {
        const char* script;
        const char* message;
    };
    // x has 40 samples at 8000 Hz.
    const Case cases[] = {
        {"!LowPass(x; 0)", "cutoff must lie above 0 and below half the rate 4000, not 0"},
        {"!HighPass(x; 4000)", "cutoff must lie above 0 and below half the rate 4000, not 4000"},
        {"!LowPass(x; -5)", "cutoff must lie above 0 and below half the rate 4000, not -5"},
        {"!BandPass(x; 0; 100)", "low must lie above 0 and below half the rate 4000, not 0"},
        {"!BandStop(x; 100; 5000)", "high must lie above 0 and below half the rate 4000, not 5000"},
        {"!BandPass(x; 300; 300)", "low 300 must lie below high 300"},
        {"!BandStop(x; 400; 300)", "low 400 must lie below high 300"},
        {"!LowPass(x; 100; 0)", "order takes a whole number from 1 to 20, not 0"},
        {"!HighPass(x; 100; 21)", "order takes a whole number from 1 to 20, not 21"},
        // Order 14: seven sections, 15 taps, 45 samples of padding at each end.
        {"!LowPass(x; 100; 14; 1)",
         "zerophase 1 of this filter needs more than 45 samples, not 40"},
        {"!LowPass(c; 100)", "LowPass filters a time signal, not a complex spectrum"},
        {"!LowPass(z; 100)", "LowPass needs a signal whose interval gives a rate, not 0"},
        {"!LowPass(missing; 100)", "Signal not found: missing"},
    };
    const std::vector<double> input = Noise(40);
    for (const Case& c : cases) {
        Make("x", input).Interval() = 1.0 / 8000;
        Make("c", {1, 2, 3, 4}, dmComp).Interval() = 1.0 / 8000;
        Make("z", {1, 2, 3, 4}).Interval() = 0.0;
        EXPECT_EQ(Run(c.script).output, std::string(c.message) + "\r\n") << c.script;
        EXPECT_EQ(Samples("x"), input) << c.script;
    }
}

TEST_F(FuncTest, ZeroPhaseTakesASignalJustLongerThanItsPadding) {
    // Order 12: six sections, 13 taps, 39 samples of padding; order 1 has a
    // section of one pole, so 2 taps and 6 samples.
    Make("x", Noise(40)).Interval() = 1.0 / 8000;
    EXPECT_TRUE(Run("!LowPass(x; 100; 12; 1)").ok);
    Make("x", Noise(7)).Interval() = 1.0 / 8000;
    EXPECT_TRUE(Run("!HighPass(x; 100; 1; 1)").ok);
    Make("x", Noise(6)).Interval() = 1.0 / 8000;
    EXPECT_EQ(Run("!HighPass(x; 100; 1; 1)").output,
              "zerophase 1 of this filter needs more than 6 samples, not 6\r\n");
    Make("x", {}).Interval() = 1.0 / 8000;
    EXPECT_TRUE(Run("!BandStop(x; 45; 55; 2; 0)").ok);
}

TEST_F(FuncTest, FiltersKeepTheirParametersForTheNextCall) {
    const std::vector<double> input = Noise(500);
    Make("a", input).Interval() = 1.0 / 8000;
    Make("b", input).Interval() = 1.0 / 8000;
    ASSERT_TRUE(Run("!BandPass(a; 200; 1500; 3; 1)\n!BandPass(b)").ok);
    EXPECT_EQ(Samples("a"), Samples("b"));
    EXPECT_NE(Samples("a"), input);
    EXPECT_EQ(Param("BandPass", "high").AsText(), "1500");
    EXPECT_EQ(Param("BandPass", "zerophase").GetInt(), 1);
    // Each filter keeps its own values.
    EXPECT_EQ(Param("BandStop", "high").AsText(), "55");
}

// Long signals go in blocks on the pool's threads: the same bits whatever
// their number, for one group of sections and for two.
TEST_F(FuncTest, FiltersGiveTheSameBitsAtAnyThreadCount) {
    const std::vector<double> input = Noise(700001);
    for (const char* call : {"!LowPass(x; 1000; 8; 1)", "!HighPass(x; 3000; 11; 0)"}) {
        std::vector<double> first;
        for (int threads : {1, 2, 7}) {
            SetThreadCount(threads);
            Make("x", input).Interval() = 1.0 / 44100;
            ASSERT_TRUE(Run(call).ok) << call;
            if (first.empty())
                first = Samples("x");
            EXPECT_EQ(Samples("x"), first) << call << " " << threads;
        }
    }
    SetThreadCount(0);
}

TEST_F(FuncTest, AStoppedFilterLeavesItsTargetAsItWas) {
    const std::vector<double> input = Noise(300000);
    for (const char* zerophase : {"0", "1"}) {
        Make("x", input).Interval() = 1.0 / 44100;
        TFuncBase& f = *FuncManager.FindFunction("LowPass");
        f.SetParam("target", "x");
        f.SetParam("zerophase", zerophase);
        m_Session.Control.Clear();
        m_Session.Control.RequestStop();
        EXPECT_THROW(f.Execute(), RunStopped) << zerophase;
        EXPECT_EQ(Samples("x"), input) << zerophase;
    }
}

} // namespace
