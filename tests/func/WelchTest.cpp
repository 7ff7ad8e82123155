// "Welch" from scripts: its target, what it refuses, the same bits at any
// thread count, a stop. Its values against scipy are checked by
// tests/python/test_welch.py, through the same function.
#include "FuncTestUtil.h"

#include <cmath>

#include "platform/RunControl.h"
#include "platform/ThreadPool.h"

namespace {

std::vector<double> Tone(int n) {
    std::vector<double> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        v[static_cast<std::size_t>(i)] = std::sin(0.3 * i) + 0.2 * std::sin(0.011 * i * i) + 0.5;
    return v;
}

TEST_F(FuncTest, WelchGivesATimeSignalOfBinsInHertz) {
    Make("x", Tone(1000)).Interval() = 1.0 / 8000;
    Make("w", {1, 2, 3}, dmPower).Start() = 5;
    ASSERT_TRUE(Run("!Welch(w; x; 64)").ok);
    const Block& w = *DataManager.FindBlock("w");
    EXPECT_EQ(w.GetSize(), 33);
    EXPECT_EQ(w.Domain(), dmTime);
    EXPECT_EQ(w.Start(), 0.0);
    EXPECT_DOUBLE_EQ(w.Interval(), 125.0);
    EXPECT_EQ(w.Unit(), "Hz");
    // The tone at 0.3 rad per sample: 382 Hz, in bin 3.
    const std::vector<double> psd = Samples("w");
    EXPECT_EQ(std::max_element(psd.begin(), psd.end()) - psd.begin(), 3);

    // A missing target is made; the source may be the target; the segment
    // is kept for the next call.
    ASSERT_TRUE(Run("!Welch(new; x)\n!Welch(x; x)").ok);
    EXPECT_EQ(Samples("new"), psd);
    EXPECT_EQ(Samples("x"), psd);
}

TEST_F(FuncTest, WelchRefusesWithTheParameterNamed) {
    struct Case {
        const char* script;
        const char* message;
    };
    const Case cases[] = {
        {"!Welch(w; x; 100)", "segment takes a power of two from 2 up, not 100"},
        {"!Welch(w; x; 1)", "segment takes a power of two from 2 up, not 1"},
        {"!Welch(w; x; -4)", "segment takes a power of two from 2 up, not -4"},
        {"!Welch(w; x; 64)", "segment 64 is longer than the source's 50 samples"},
        {"!Welch(w; c; 2)", "Welch takes a time signal, not a complex spectrum"},
        {"!Welch(w; z; 2)", "Welch needs a signal whose interval gives a rate, not 0"},
        {"!Welch(w; missing; 2)", "Signal not found: missing"},
    };
    for (const Case& c : cases) {
        Make("x", Tone(50));
        Make("w", {7});
        Make("c", {1, 2, 3, 4}, dmComp);
        Make("z", {1, 2, 3, 4}).Interval() = 0.0;
        EXPECT_EQ(Run(c.script).output, std::string(c.message) + "\r\n") << c.script;
        EXPECT_EQ(Samples("w"), std::vector<double>{7}) << c.script;
    }
}

TEST_F(FuncTest, WelchGivesTheSameBitsAtAnyThreadCount) {
    Make("x", Tone(300000)).Interval() = 1.0 / 44100;
    std::vector<double> first;
    for (int threads : {1, 2, 7}) {
        SetThreadCount(threads);
        ASSERT_TRUE(Run("!Welch(w; x; 512)").ok);
        if (first.empty())
            first = Samples("w");
        EXPECT_EQ(Samples("w"), first) << threads;
    }
    SetThreadCount(0);
}

TEST_F(FuncTest, AStoppedWelchLeavesTheSignalsAsTheyWere) {
    Make("x", Tone(300000)).Interval() = 1.0 / 44100;
    TFuncBase& f = *FuncManager.FindFunction("Welch");
    f.SetParam("target", "x");
    f.SetParam("source", "x");
    m_Session.Control.Clear();
    m_Session.Control.RequestStop();
    EXPECT_THROW(f.Execute(), RunStopped);
    EXPECT_EQ(Samples("x"), Tone(300000));
}

} // namespace
