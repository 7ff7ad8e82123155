// Creates and removes ten thousand signals of more than ten thousand samples,
// running every library function on them, and checks that the memory of
// the signal model comes back to where it started.
#include "StressFixture.h"

#include "func/Formula.h"
#include "tests/support/FunctionNames.h"

#include <iterator>
#include <set>
#include <string>

namespace {

constexpr int kRounds = 10000;
constexpr int kSize = 16384; // at least 10^4 and a power of two for the transforms

// One call of each library function (the last command, after what it
// needs), on a and b of kSize samples and the kernel k.
const char* const kCalls[] = {
    "!FFT(a)",
    "!FFT(a)\n!TFF(a)",
    "!Add(a; b)",
    "!Subtract(a; b)",
    "!Multiply(a; b)",
    "!Divide(a; b)",
    "!AddVal(a; 0.5)",
    "!MultiplyVal(a; -3)",
    "!Sqrt(a)",
    "!Link(a)",
    "!Power10(a)",
    "!Log10(b)",
    "!Biggest(a; b)",
    "!Hermith(a; 1)",
    "!Fill(a; 2; 10; 5000)",
    "!Copy(b; a; 0; 99; 7)",
    "!Center(a)",
    "!Histogram(b; a; 0; -1; -1; 1)",
    "!Limit(a; -0.25; 0.25)",
    "!Abs(a)",
    "!Integral(a)",
    "!Derivate(a)",
    "!FFT(a)\n!Hamming(a)",
    "!FFT(a)\n!SXX(a)",
    "!SpDens(a; 1; 1)",
    "!FFT(a)\n!ModPhase(a; m; p)",
    "!FFT(a)\n!ModPhase(a; m; p)\n!DeModPhase(a; m; p)",
    "!Convolution(k; a)",
    "!Formula(a; sin(2*Pi*440*x)*y + [b:n] - rnd(1); 3; -1)",
    "!LowPass(a; 1000; 8; 1)",
    "!HighPass(a; 200; 3; 0)",
    "!BandPass(a; 300; 3400; 6; 1)",
    "!BandStop(a; 45; 55; 2; 0)",
    "!Welch(b; a; 1024)",
    "!Resample(a; 11025)",
};

// The function that a call of kCalls stresses: its last command's.
std::string CalledFunction(const std::string& call) {
    const std::size_t bang = call.rfind('!') + 1;
    return call.substr(bang, call.find('(', bang) - bang);
}

TEST(StressCalls, EveryRegisteredFunctionHasItsCall) {
    std::set<std::string> called;
    for (const char* call : kCalls)
        called.insert(CalledFunction(call));
    for (const std::string& name : RegisteredFunctionNames())
        EXPECT_EQ(called.count(name), 1u) << "no call of " << name << " in kCalls";
    EXPECT_EQ(called.size(), RegisteredFunctionNames().size());
}

TEST_F(StressTest, TenThousandSignalsComeAndGoWithoutAByteLeft) {
    const std::size_t before = SampleBytesInUse();
    const std::string create = "!create(a; " + std::to_string(kSize) + "; 1/8000)\n!create(b; " +
                               std::to_string(kSize) + ")\n!create(k; 9)\n";
    for (int i = 0; i < kRounds; ++i) {
        const std::string call = kCalls[i % std::size(kCalls)];
        const std::string script = create + "[a:" + std::to_string(i % kSize) +
                                   "] = 3\n[a:1] = -1\n[b:2] = 2\n[k:4] = 1\n" + call +
                                   "\n!remove(a)\n!remove(b)\n!remove(k)\n!remove(m)\n!remove(p)";
        ASSERT_TRUE(Run(script)) << call << ": " << m_Output;
        ASSERT_TRUE(DataManager.Signals().empty()) << call;
    }
    EXPECT_EQ(m_Output, "");
    // What the caches keep: the transform tables, Formula's copy.
    ReleaseTables();
    dynamic_cast<TFuncFormula&>(*m_Session.FuncManager.FindFunction("Formula")).ReleaseResults();
    EXPECT_EQ(SampleBytesInUse(), before);
}

} // namespace
