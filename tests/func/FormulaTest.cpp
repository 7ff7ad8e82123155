// "Formula": samples from an expression with x, n and y bound per sample.
// Expected values come from a long-double loop here, and bit for bit from one
// evaluator statement per sample, the behaviour the block evaluation must
// reproduce.
#include "FuncTestUtil.h"

#include <cmath>
#include <cstring>
#include <functional>

#include "eval/Evaluator.h"
#include "platform/Errors.h"
#include "platform/RunControl.h"
#include "signal/Samples.h"

namespace {

using Samples_t = std::vector<double>;

constexpr double kPi = 3.141592653589793;

class FormulaTest : public FuncTest {
protected:
    // A signal of `n` samples, start 0.1 and interval 1/300, holding
    // 0.5 * sin(k) (so that y has something to transform).
    Block& MakeWave(const std::string& name, int n, TDomain domain = dmTime) {
        Samples_t samples(static_cast<std::size_t>(n));
        for (int k = 0; k < n; ++k)
            samples[static_cast<std::size_t>(k)] = 0.5 * std::sin(k);
        Block& b = Make(name, samples, domain);
        b.Start() = 0.1;
        b.Interval() = 1.0 / 300;
        return b;
    }

    // What one statement per sample gives: "[t:k] = expression" with x, n
    // and y set to the sample's values (exact doubles) in the table. The
    // target itself is not written, so the expression must not read it.
    Samples_t PerSample(const std::string& expression, const Block& target, int first, int last) {
        const Samples_t before(target.Data(), target.Data() + target.GetSize());
        Samples_t out = before;
        for (int k = first; k <= last; ++k) {
            TEvaluator table(m_Session);
            table.LoadVariables(SavedVariables());
            table.SetVariable("x", target.Start() + static_cast<double>(k) * target.Interval());
            table.SetVariable("n", k);
            table.SetVariable("y", before[static_cast<std::size_t>(k)]);
            out[static_cast<std::size_t>(k)] = TEvaluator(m_Session, expression).Evaluate();
        }
        return out;
    }

    static std::string& SavedVariables() {
        static std::string text;
        return text;
    }

    static bool SameBits(const Samples_t& a, const Samples_t& b) {
        return a.size() == b.size() &&
               (a.empty() || std::memcmp(a.data(), b.data(), sizeof(double) * a.size()) == 0);
    }

    ScriptResult Formula(const std::string& arguments) {
        return Run("!Formula(" + arguments + ")");
    }
};

struct ValueCase {
    const char* expression;
    std::function<long double(long double x, int n, long double y)> expected;
};

TEST_F(FormulaTest, SamplesFollowTheExpressionOfXNAndY) {
    const ValueCase cases[] = {
        {"sin(2*Pi*440*x)",
         [](long double x, int, long double) { return std::sin(2 * kPi * 440 * x); }},
        {"sin(2*Pi*(10+20*x)*x)",
         [](long double x, int, long double) { return std::sin(2 * kPi * (10 + 20 * x) * x); }},
        {"n", [](long double, int n, long double) { return n; }},
        {"0.5-0.5*cos(2*Pi*n/99)",
         [](long double, int n, long double) { return 0.5 - 0.5 * std::cos(2 * kPi * n / 99); }},
        {"y^2", [](long double, int, long double y) { return y * y; }},
        {"abs(y)-1", [](long double, int, long double y) { return std::fabs(y) - 1; }},
        {"(y+1)/2", [](long double, int, long double y) { return (y + 1) / 2; }},
        {"y*10^(-6/20)",
         [](long double, int, long double y) { return y * std::pow(10.0L, -0.3L); }},
        {"1/(n-3)",
         [](long double, int n, long double) { return n == 3 ? 1e30L : 1.0L / (n - 3); }},
        {"sqrt(y)+sign(y)+exp(-x)",
         [](long double x, int, long double y) {
             return std::sqrt(std::fabs(y)) + (y > 0 ? 1 : y < 0 ? -1 : 0) + std::exp(-x);
         }},
    };
    for (const ValueCase& c : cases) {
        const Block& t = MakeWave("t", 100);
        const Samples_t before(t.Data(), t.Data() + t.GetSize());
        const ScriptResult r = Formula(std::string("t; ") + c.expression + "; 0; -1");
        ASSERT_TRUE(r.ok) << c.expression << ": " << r.output;
        Samples_t expected(before.size());
        for (int k = 0; k < 100; ++k)
            expected[static_cast<std::size_t>(k)] = static_cast<double>(
                c.expected(0.1 + k * (1.0 / 300), k, before[static_cast<std::size_t>(k)]));
        ExpectNear(Samples("t"), expected, 1e-12, c.expression);
    }
}

struct RangeCase {
    int first, last;
    int storedFirst, storedLast;
    int from, to; // samples set; from > to: none
};

TEST_F(FormulaTest, TheRangeIsClampedAndStoredBack) {
    const RangeCase cases[] = {
        {2, 5, 2, 5, 2, 5},     {5, 2, 2, 5, 2, 5}, {7, -1, 7, -1, 7, 9},  {-3, 4, 0, 4, 0, 4},
        {200, 300, 0, 9, 0, 9}, {3, 0, 3, 0, 1, 0}, {-4, -1, 0, -1, 0, 9}, {0, 0, 0, 0, 0, 0},
    };
    for (const RangeCase& c : cases) {
        Make("t", Samples_t(10, -1.0));
        const std::string call =
            "t; n+100; " + std::to_string(c.first) + "; " + std::to_string(c.last);
        ASSERT_TRUE(Formula(call).ok) << call;
        Samples_t expected(10, -1.0);
        for (int k = c.from; k <= c.to; ++k)
            expected[static_cast<std::size_t>(k)] = k + 100;
        EXPECT_EQ(Samples("t"), expected) << call;
        EXPECT_EQ(Param("Formula", "first").GetInt(), c.storedFirst) << call;
        EXPECT_EQ(Param("Formula", "last").GetInt(), c.storedLast) << call;
    }
}

TEST_F(FormulaTest, SpectraAreSetAsStored) {
    // A power spectrum's own range ends with its first half; a complex
    // spectrum's samples are set in their split layout and keep the domain.
    Make("p", Samples_t(8, 0.0), dmPower);
    ASSERT_TRUE(Formula("p; n+1; 0; -1").ok);
    EXPECT_EQ(Samples("p"), (Samples_t{1, 2, 3, 4, 0, 0, 0, 0}));
    Block& c = Make("c", {1, 2, 3, 4, 5, 6}, dmComp);
    ASSERT_TRUE(Formula("c; y*10+n; 0; -1").ok);
    EXPECT_EQ(Samples("c"), (Samples_t{10, 21, 32, 43, 54, 65}));
    EXPECT_EQ(c.Domain(), dmComp);
}

TEST_F(FormulaTest, BoundNamesHideVariablesAndNeverReachTheTable) {
    Make("t", {1, 2, 3, 4});
    Make("a", {10, 20, 30, 40});
    m_Vars.SetText("x=100\r\nn=7\r\n");
    const ScriptResult r = Run("gain=2\n!Formula(t; (x+n+y)*gain+[a:n]; 0; -1)\nq=1");
    ASSERT_TRUE(r.ok) << r.output;
    // x = k (start 0, interval 1).
    EXPECT_EQ(Samples("t"), (Samples_t{12, 28, 44, 60}));
    EXPECT_EQ(m_Vars.Text(), "Pi=3.14159265358979\r\ne=2.71828182845905\r\ngain=2\r\nn=7\r\n"
                             "q=1\r\nx=100\r\n");
    EXPECT_EQ(m_Session.Variables.count("y"), 0u);
}

TEST_F(FormulaTest, AReferenceToTheTargetReadsTheValuesBeforeTheCall) {
    Make("t", {5, 0, 0, 0});
    ASSERT_TRUE(Formula("t; [t:n-1]+1; 1; -1").ok);
    EXPECT_EQ(Samples("t"), (Samples_t{5, 6, 1, 1}));
}

TEST_F(FormulaTest, FailuresLeaveTheTargetAsItWas) {
    struct FailureCase {
        const char* expression;
        const char* message;
    };
    const FailureCase cases[] = {
        {"2 3", "Cannot parse 3"},
        {"x(1)", "Unknown function x"},
        {"x_1", "Invalid variable name 'x_'"},
        {"[a:n+1]", "Sample index 1500 is out of range: signal 'a' has 1500 samples"},
        {"y/0+[nosig:0]", "The signal 'nosig' does not exist"},
        {"n+", "Missing operand of '+'"},
        {"[a:]", "Not an expression"},
        // The sum rounds its left operand (beyond the double range) only
        // after the reference failed.
        {"(n+1)*10^300*10^300+[a:n+1500]",
         "Sample index 1500 is out of range: signal 'a' has 1500 samples"},
        // The first sample outside a function's domain, whatever block it
        // lies in.
        {"log(1000-n)", "0 is outside the domain of log"},
        {"asin(n/1000-0.25)", "1.001 is outside the domain of asin"},
    };
    MakeWave("a", 1500);
    for (const FailureCase& c : cases) {
        const Block& t = MakeWave("t", 2000);
        const Samples_t before(t.Data(), t.Data() + t.GetSize());
        const ScriptResult r = Formula(std::string("t; ") + c.expression + "; 0; 1499");
        EXPECT_FALSE(r.ok) << c.expression;
        EXPECT_EQ(r.output, std::string(c.message) + "\r\n") << c.expression;
        EXPECT_TRUE(SameBits(Samples("t"), before)) << c.expression;
    }
    EXPECT_EQ(Formula("nosuch; 1; 0; -1").output, "Signal not found: nosuch\r\n");
}

// Most of the target: the results take its place, the samples outside the
// range copied in; a little of it, or samples a view shares: copied into it.
TEST_F(FormulaTest, TheResultsTakeTheTargetsPlaceOrAreCopied) {
    struct Case {
        int first;
        int last;
        bool pinned;
        bool exchanged;
    };
    for (const Case& c : {Case{0, -1, false, true}, Case{10, 59, false, true},
                          Case{10, 58, false, false}, Case{0, -1, true, false}}) {
        Block& t = MakeWave("t", 100);
        Samples_t expected(t.Data(), t.Data() + 100);
        const int last = c.last < 0 ? 99 : c.last;
        for (int k = c.first; k <= last; ++k)
            expected[static_cast<std::size_t>(k)] = 2 * expected[static_cast<std::size_t>(k)] + k;
        const double* before = t.Data();
        if (c.pinned)
            PinSamples(t.Data());
        const ScriptResult r =
            Formula("t; y*2+n; " + std::to_string(c.first) + "; " + std::to_string(c.last));
        ASSERT_TRUE(r.ok) << r.output;
        EXPECT_EQ(Samples("t"), expected) << c.first << ".." << c.last;
        EXPECT_EQ(m_Session.DataManager.FindBlock("t")->Data() != before, c.exchanged)
            << c.first << ".." << c.last;
        if (c.pinned)
            UnpinSamples(const_cast<double*>(before));
    }
}

TEST_F(FormulaTest, AnEmptyRangeSucceedsWithoutChange) {
    Make("t", {1, 2, 3});
    Make("e", {});
    EXPECT_TRUE(Formula("t; 9; 2; 0").ok);
    EXPECT_TRUE(Formula("e; 9; 0; -1").ok);
    EXPECT_EQ(Samples("t"), (Samples_t{1, 2, 3}));
}

// Bit identity with one statement per sample, including the random state
// and the variables a statement inserts.
TEST_F(FormulaTest, SamplesEqualOneStatementPerSampleBitForBit) {
    const char* const expressions[] = {
        "sin(2*Pi*440*x)*0.5",
        "y*2+1",
        "(x-0.3)^3/(n-7)+exp(-x*x)-cos(n)^2",
        "sqrt(y)-2^(n/100)+abs(x)*sign(y-0.1)",
        "[a:n/2]*x+[a:3]-[a:rnd(100)]",
        "rnd(1)*y-rnd(2)+rnd(n)",
        "1/(y-0.25)+q/(n-2)+(rnd(1)/(n-5))",
        "(-y)^(1/3)+y^4-3.5^(-n/50)",
        "1/(1/(1/(n-3)-1/(n-4)))*(x+1)",
        "(rnd(2)/(sign(n-600)+1))/(n-1000)+rnd(1)",
        "-(-(-sin(x)))/--2",
        "2 sin(x)",
        "tan(x)+asin(y)-acos(y/2)*atan(n)+sinh(y)/cosh(x)-tanh(n/100)",
        "log(n+1)+log10(abs(y)+1e-12)*20+floor(y*9)-ceil(x*7)+round(n/4)-trunc(-y*5)",
    };
    MakeWave("a", 1500);
    for (const char* expression : expressions) {
        const Block& t = MakeWave("t", 2100);
        SavedVariables() = m_Vars.Text();
        m_Session.RandomState = 12345;
        const Samples_t expected = PerSample(expression, t, 3, 1499);
        const uint64_t stateAfter = m_Session.RandomState;
        m_Vars.SetText(ResetVariables(m_Session));
        m_Session.RandomState = 12345;
        const ScriptResult r = Formula(std::string("t; ") + expression + "; 3; 1499");
        ASSERT_TRUE(r.ok) << expression << ": " << r.output;
        EXPECT_TRUE(SameBits(Samples("t"), expected)) << expression;
        EXPECT_EQ(m_Session.RandomState, stateAfter) << expression;
        if (std::strstr(expression, "q/") != nullptr) {
            EXPECT_EQ(m_Session.Variables.count("q"), 1u) << expression;
        }
    }
}

// Variables may hold an infinity or not a number; an operation on them
// fails, or does not, exactly where the statement of each sample would.
TEST_F(FormulaTest, NonFiniteVariablesFailWhereTheStatementsFail) {
    const char* const expressions[] = {
        "-q+[a:n+5000]", "+q+[a:n+5000]", "1+-q",   "z+1",          "-z*0+[a:n+5000]",
        "sign(z)+--q/0", "z/0",           "(-q)/0", "1/q",          "y+q",
        "q*0",           "(n-700)/0+z",   "sin(z)", "+n+-y+(-(x))", "-z",
        "y/z-1",         "exp(-q)",       "+(+z)",
    };
    MakeWave("a", 1500);
    for (const char* expression : expressions) {
        const Block& t = MakeWave("t", 1200);
        const Samples_t before(t.Data(), t.Data() + t.GetSize());
        auto outcome = [&](const std::function<Samples_t()>& run) {
            m_Session.Variables["q"].value = HUGE_VAL;
            m_Session.Variables["z"].value = std::nan("");
            SavedVariables() = "";
            try {
                const Samples_t samples = run();
                return std::string(reinterpret_cast<const char*>(samples.data()),
                                   sizeof(double) * samples.size());
            } catch (const std::exception& e) {
                return std::string("fails: ") + e.what();
            }
        };
        const std::string expected = outcome([&] {
            Samples_t out = before;
            for (int k = 0; k < 1200; ++k) {
                m_Session.Variables["x"].value = t.Start() + k * t.Interval();
                m_Session.Variables["n"].value = k;
                m_Session.Variables["y"].value = before[static_cast<std::size_t>(k)];
                out[static_cast<std::size_t>(k)] = TEvaluator(m_Session, expression).Evaluate();
            }
            return out;
        });
        m_Session.Variables.erase("x");
        m_Session.Variables.erase("n");
        m_Session.Variables.erase("y");
        const std::string got = outcome([&] {
            const ScriptResult r = Formula(std::string("t; ") + expression + "; 0; -1");
            if (!r.ok)
                throw MessageError(r.output.substr(0, r.output.size() - 2));
            return Samples("t");
        });
        EXPECT_TRUE(got == expected)
            << expression << ": " << got.substr(0, 60) << " / " << expected.substr(0, 60);
    }
}

// A failure in the middle of a block is the one the statement of the first
// failing sample gives; the draws of the samples before it, and of that
// sample up to the failure, are taken.
TEST_F(FormulaTest, TheFirstFailingSampleDecides) {
    MakeWave("a", 700);
    Make("t", Samples_t(2000, 1.0));
    m_Session.RandomState = 99;
    EXPECT_EQ(Formula("t; rnd(1)+[a:n]*rnd(1); 0; -1").output,
              "Sample index 700 is out of range: signal 'a' has 700 samples\r\n");
    uint64_t expected = 99;
    for (int draws = 0; draws < 700 * 2 + 1; ++draws)
        expected = expected * 22695477u + 1u;
    EXPECT_EQ(m_Session.RandomState, expected);
    EXPECT_EQ(Samples("t"), Samples_t(2000, 1.0));

    // A platform error ends the run: sample 4 overflows in a power before
    // sample 700 reads outside a; the last one only where the value is
    // rounded to double at the end.
    for (const char* expression : {"10^(n*100)+[a:n]", "y*10^300*10^300/(n-1000)"}) {
        try {
            Formula(std::string("t; ") + expression + "; 0; -1");
            ADD_FAILURE() << expression << ": no platform error";
        } catch (const PlatformError& e) {
            EXPECT_STREQ(e.what(), kFloatOverflowText) << expression;
        }
        EXPECT_EQ(Samples("t"), Samples_t(2000, 1.0)) << expression;
    }
}

// A stop is honoured every few thousand samples and leaves the target as it
// was; a short range never polls.
TEST_F(FormulaTest, AStopLeavesTheTargetAsItWas) {
    Make("t", Samples_t(100000, 1.0));
    Make("short", Samples_t(1000, 1.0));
    TFuncBase* formula = FuncManager.FindFunction("Formula");
    formula->SetParamAt(1, "y+n");
    formula->SetParamAt(2, "0");
    formula->SetParamAt(3, "-1");
    m_Session.Control.RequestStop();
    formula->SetParamAt(0, "t");
    EXPECT_THROW(formula->Execute(), RunStopped);
    EXPECT_EQ(Samples("t"), Samples_t(100000, 1.0));
    formula->SetParamAt(0, "short");
    EXPECT_TRUE(formula->Execute());
    EXPECT_EQ(Samples("short")[999], 1000.0);
}

} // namespace
