// "Resample" from scripts: the same samples as one soxr_oneshot call over
// the whole signal, the new size and attributes, what it refuses, a stop.
// Its quality (a tone's round trip, no aliases) is checked by
// tests/python/test_resample.py.
#include "FuncTestUtil.h"

#include <soxr.h>

#include <cmath>

#include "platform/MemoryBudget.h"
#include "platform/RunControl.h"

namespace {

// Runs Resample from scripts and compares it sample for sample with a reference made by calling
// libsoxr directly. Chirp gives a repeatable input, a slowly rising tone plus a weak steady one,
// and Oneshot turns it into the reference. The comparison is exact, so quality, thread count and
// rate ratio in Oneshot have to match what the function uses. The remaining tests check that a
// refusal or a stop leaves the target's samples and interval unchanged.
std::vector<double> Chirp(int n) {
    std::vector<double> v(static_cast<std::size_t>(n));
    // The product starts with the double 1e-5, so i squared is never formed as an int, which would
    // overflow for the longer inputs.
    for (int i = 0; i < n; ++i)
        v[static_cast<std::size_t>(i)] = std::sin(1e-5 * i * i) + 0.1 * std::cos(0.7 * i);
    return v;
}

// The caller supplies the expected output length m; the check on given proves that libsoxr filled
// all of it.
std::vector<double> Oneshot(const std::vector<double>& x, double from, double to, std::size_t m) {
    std::vector<double> y(m);
    // Interleaved doubles on both sides; with one channel that is a plain array of samples.
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT64_I, SOXR_FLOAT64_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, SOXR_ROLLOFF_NONE);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    std::size_t taken = 0, given = 0;
    // soxr_oneshot returns a null pointer on success and an error text otherwise.
    EXPECT_EQ(soxr_oneshot(from, to, 1, x.data(), x.size(), &taken, y.data(), m, &given, &io,
                           &quality, &runtime),
              nullptr);
    EXPECT_EQ(given, m);
    return y;
}

TEST_F(FuncTest, ResampleIsOneLibsoxrCallOverTheWholeSignal) {
    struct Case {
        int n;
        double from, to;
        int size; // round(n to / from)
    };
    // Sizes beyond one piece of input, so that the pieces meet.
    const Case cases[] = {
        {200001, 44100, 48000, 217688}, {200000, 48000, 44100, 183750},
        {150001, 44100, 8000, 27211},   {30001, 8000, 44100, 165381},
        {70000, 1, 3, 210000},          {5, 44100, 48000, 5},
    };
    // Sizes are rounded to nearest: 30001 samples from 8000 to 44100 give 165380.51, so 165381,
    // and 5 samples from 44100 to 48000 give 5.44, so 5.
    for (const Case& c : cases) {
        const std::vector<double> input = Chirp(c.n);
        Block& x = Make("x", input);
        x.Interval() = 1.0 / c.from;
        x.Start() = -2.5;
        x.SetUnit("s");
        // Seventeen significant digits carry a double through the script text without loss.
        ASSERT_TRUE(Run("!Resample(x; " + FormatG17(c.to) + ")").ok) << c.to;
        const Block& y = *DataManager.FindBlock("x");
        ASSERT_EQ(y.GetSize(), c.size) << c.n << " " << c.to;
        // The source rate is formed as 1/(1/from), because the signal stores only its interval.
        // The double reciprocal can differ from c.from in the last bit, enough to upset an exact
        // comparison.
        EXPECT_EQ(Samples("x"),
                  Oneshot(input, 1.0 / (1.0 / c.from), c.to, static_cast<std::size_t>(c.size)))
            << c.n << " " << c.to;
        EXPECT_EQ(y.Interval(), 1.0 / c.to);
        EXPECT_EQ(y.Start(), -2.5);
        EXPECT_EQ(y.Unit(), "s");
    }
}

TEST_F(FuncTest, ResampleRefusesWithTheParameterNamed) {
    struct Case {
        const char* script;
        const char* message;
    };
    // The factors of 65537 lie just one past the accepted 65536, in both directions.
    const Case cases[] = {
        {"!Resample(x; 0)", "rate must lie above 0, not 0"},
        {"!Resample(x; -8000)", "rate must lie above 0, not -8000"},
        {"!Resample(x; 44100*65537)",
         "rate 2.89018e+09 differs from the signal's rate 44100 by more than a factor of 65536"},
        {"!Resample(x; 44100/65537)",
         "rate 0.672902 differs from the signal's rate 44100 by more than a factor of 65536"},
        {"!Resample(c; 8000)", "Resample takes a time signal, not a complex spectrum"},
        {"!Resample(z; 8000)", "Resample needs a signal whose interval gives a rate, not 0"},
        {"!Resample(missing; 8000)", "Signal not found: missing"},
    };
    const std::vector<double> input = Chirp(200);
    for (const Case& c : cases) {
        Make("x", input).Interval() = 1.0 / 44100;
        Make("c", {1, 2, 3, 4}, dmComp);
        Make("z", {1, 2, 3, 4}).Interval() = 0.0;
        EXPECT_EQ(Run(c.script).output, std::string(c.message) + "\r\n") << c.script;
        EXPECT_EQ(Samples("x"), input) << c.script;
        EXPECT_EQ(DataManager.FindBlock("x")->Interval(), 1.0 / 44100) << c.script;
    }
    // A result beyond a signal or the memory budget is refused, not taken.
    Make("x", std::vector<double>(40000)).Interval() = 1.0;
    // 40000 samples at interval 1 times a rate of 60000 make 2.4e9, above the largest int,
    // 2147483647.
    EXPECT_EQ(Run("!Resample(x; 60000)").output,
              "rate 60000 would give 2.4e+09 samples, more than a signal holds\r\n");
    // 64 MiB is 67108864 bytes, while the 200 * 50000 = 10000000 doubles need 80000000. The factor
    // 50000 stays below 65536, so the budget check is the one that answers.
    SetSampleBudget(std::size_t{64} << 20);
    Make("x", input).Interval() = 1.0 / 44100;
    EXPECT_EQ(Run("!Resample(x; 44100*50000)").output,
              "rate 2.205e+09 would give 10000000 samples, more than the memory holds\r\n");
    // The small budget is lifted at once, so that it does not limit the calls that follow.
    SetSampleBudget(0);
    EXPECT_EQ(Samples("x"), input);
    // An empty signal stays empty; a low rate empties a short signal.
    Make("e", {}).Interval() = 1.0 / 44100;
    EXPECT_TRUE(Run("!Resample(e; 8000)").ok);
    // 200 samples divided by 1000 is 0.2, which rounds to 0 samples; that counts as success, not
    // as a refusal.
    EXPECT_TRUE(Run("!Resample(x; 44100/1000)").ok);
    EXPECT_EQ(DataManager.FindBlock("x")->GetSize(), 0);
}

TEST_F(FuncTest, AStoppedResampleLeavesItsTargetAsItWas) {
    const std::vector<double> input = Chirp(300000);
    Make("x", input).Interval() = 1.0 / 44100;
    TFuncBase& f = *FuncManager.FindFunction("Resample");
    f.SetParam("target", "x");
    f.SetParam("rate", "48000");
    m_Session.Control.Clear();
    // The stop is requested before Execute starts, so the outcome does not depend on timing. Clear
    // comes first because it would otherwise wipe out the request.
    m_Session.Control.RequestStop();
    EXPECT_THROW(f.Execute(), RunStopped);
    EXPECT_EQ(Samples("x"), input);
    EXPECT_EQ(DataManager.FindBlock("x")->Interval(), 1.0 / 44100);
}

} // namespace
