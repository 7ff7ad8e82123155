// Every library function with hostile parameters: empty, tiny, odd and
// non-power-of-two signals, spectra, missing and shared signals, negative,
// huge and zero numbers. Each call must succeed or fail with a message;
// reaching a programming-error check would stop this test program.
#include "FuncTestUtil.h"

#include <random>

#include "platform/Errors.h"
#include "tests/support/FunctionNames.h"

namespace {

const char* const kSignals[] = {"e0", "o1", "t2", "t3", "n12", "p8", "pw", "cx", "missing", ""};
const char* const kInts[] = {"-2147483648", "-5", "-1", "0", "1", "2", "7", "11", "2147483647"};
const char* const kDoubles[] = {"0", "-1", "1", "0.5", "-1e300", "1e300", "3", "-0"};

class HostileInputTest : public FuncTest {
protected:
    void MakeSignals() {
        Make("e0", {});
        Make("o1", {2.5});
        Make("t2", {-1, 3});
        Make("t3", {0, -2, 0});
        Make("n12", {0, 1, 0, 0, -3, 4, 0, 0, 0, 9, 0, 0});
        Make("p8", {1, -2, 3, 0, 0, 5, -6, 7});
        Make("pw", {4, 1, 0, 9, 0, 0, 0, 0}, dmPower);
        Make("cx", {1, 2, 0, -1, 3, 0, 0.5, 2}, dmComp);
    }

    // Every registered signal with its samples and attributes, as bytes, so
    // that not-a-number samples compare too.
    std::string Snapshot() const {
        std::string bytes;
        for (const auto& [name, signal] : DataManager.Signals()) {
            const Block& b = signal->GetBlock();
            bytes += name + '\0' + b.Unit() + '\0' + std::to_string(b.Domain());
            auto append = [&bytes](const void* p, std::size_t n) {
                bytes.append(static_cast<const char*>(p), n);
            };
            const double start = b.Start(), interval = b.Interval();
            append(&start, sizeof start);
            append(&interval, sizeof interval);
            append(b.Data(), sizeof(double) * static_cast<std::size_t>(b.GetSize()));
        }
        return bytes;
    }

    // Runs one call; true when it succeeded, false when it reported a
    // failure, which must leave every signal as it was.
    bool Call(const std::string& script) {
        MakeSignals();
        const std::string before = Snapshot();
        std::string output;
        int offset = 0;
        bool ok = false;
        try {
            ok = RunScript(m_Session, script, offset, m_Vars, output);
        } catch (const PlatformError& e) {
            output = e.what();
        }
        if (!ok) {
            EXPECT_FALSE(output.empty()) << script;
            EXPECT_EQ(Snapshot(), before) << script << ": " << output;
        }
        return ok;
    }

    // One argument text for parameter `p`, drawn from the hostile values.
    template <class Rng> static std::string Argument(const TParameter& p, Rng& rng) {
        auto pick = [&rng](const auto& values) {
            std::uniform_int_distribution<std::size_t> d(0, std::size(values) - 1);
            return std::string(values[d(rng)]);
        };
        switch (p.Type()) {
        case ptInt:
            return pick(kInts);
        case ptDbl:
            return pick(kDoubles);
        default:
            return pick(kSignals);
        }
    }
};

// Positional parameters of a function, in script order.
std::vector<const TParameter*> ByPosition(const TFuncBase& f) {
    std::vector<const TParameter*> params(static_cast<std::size_t>(f.GetParamCount()));
    for (const auto& [name, p] : f.Params())
        params[static_cast<std::size_t>(p->Index())] = p.get();
    return params;
}

TEST_F(HostileInputTest, EverySignalInEveryRoleWithDefaultNumbers) {
    for (const std::string& name : RegisteredFunctionNames()) {
        TSession defaults;
        const std::vector<const TParameter*> params =
            ByPosition(*defaults.FuncManager.FindFunction(name));
        // The same signal in every text role, then each signal against p8.
        for (const char* signal : kSignals) {
            for (int variant = 0; variant < 2; ++variant) {
                std::string script = "!" + name + "(";
                for (std::size_t k = 0; k < params.size(); ++k) {
                    if (k > 0)
                        script += "; ";
                    if (params[k]->Type() != ptStr)
                        script += params[k]->AsText();
                    else
                        script += variant == 0 || k == 0 ? signal : "p8";
                }
                Call(script + ")");
            }
        }
    }
}

TEST_F(HostileInputTest, RandomCallsOfEveryFunction) {
    std::mt19937 rng(20261220);
    int succeeded = 0;
    int failed = 0;
    for (const std::string& name : RegisteredFunctionNames()) {
        const std::vector<const TParameter*> params = ByPosition(*FuncManager.FindFunction(name));
        for (int round = 0; round < 400; ++round) {
            std::string script = "!" + name + "(";
            for (std::size_t k = 0; k < params.size(); ++k)
                script += (k > 0 ? "; " : "") + Argument(*params[k], rng);
            (Call(script + ")") ? succeeded : failed) += 1;
        }
    }
    // Both outcomes occur: the values reach the functions' own checks.
    EXPECT_GT(succeeded, 0);
    EXPECT_GT(failed, 0);
}

// Formula's expression against every signal: malformed texts, references
// outside their signals, overflows, invalid indexes and nesting far beyond
// the block evaluator's lanes.
TEST_F(HostileInputTest, FormulaWithHostileExpressions) {
    const std::string deep = std::string(300, '(') + "y" + std::string(300, ')');
    std::string rightNested;
    for (int i = 0; i < 3000; ++i)
        rightNested += "(1-";
    rightNested += "n" + std::string(3000, ')');
    const std::string expressions[] = {
        "",
        "(",
        ")",
        "y/0",
        "1/(n-3)",
        "[cx:n]",
        "[e0:0]",
        "[missing:0]",
        "[o1:n]",
        "[:n]",
        "10^400",
        "10^(n*100)",
        "exp(1000)*y",
        "rnd(y)/(n-1)",
        "[p8:rnd(8)]",
        "sin()",
        "2+",
        "x_y",
        "[pw:n^2]",
        "y^y^y^y",
        "sqrt(-y)",
        "0^0",
        "n/0/0",
        "[t3:-1]",
        "[p8:10^20]",
        "[n12:n*2147483647]",
        "2^n^n^n",
        "[p8:[t2:0]]",
        "x(1)",
        "y*10^300*10^300",
        deep,
        rightNested,
        std::string(5000, '-') + "1",
    };
    int succeeded = 0;
    int failed = 0;
    for (const char* signal : kSignals)
        for (const std::string& expression : expressions)
            for (const char* range : {"0; -1", "2; 1", "-5; 2147483647", "1; 0"})
                (Call(std::string("!Formula(") + signal + "; " + expression + "; " + range + ")")
                     ? succeeded
                     : failed) += 1;
    EXPECT_GT(succeeded, 0);
    EXPECT_GT(failed, 0);
}

} // namespace
