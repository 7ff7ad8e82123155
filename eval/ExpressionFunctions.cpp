#include "eval/ExpressionFunctions.h"

#include "platform/Assert.h"
#include "platform/MathRules.h"

#include <array>
#include <cmath>

namespace {

double Sign(double x) {
    if (x > 0)
        return 1.0;
    return x == 0 ? 0.0 : -1.0;
}

double Abs(double x) {
    return std::fabs(x);
}

// The kernel of a rule: the loop, with the rule inlined.
template <double (*rule)(double)> void Lanes(const double* in, double* out, int count) {
    for (int j = 0; j < count; ++j)
        out[j] = rule(in[j]);
}

template <double (*rule)(double)> constexpr TFunctionInfo Row(TFunction function, const char* name,
                                                              const char* summary) {
    return {function, name, 1, summary, rule, &Lanes<rule>};
}

constexpr std::array kFunctions{
    Row<SafeSin>(TFunction::Sin, "sin", "sine, in radians; 0 from 2^53 on"),
    Row<SafeCos>(TFunction::Cos, "cos", "cosine, in radians; 0 from 2^53 on"),
    Row<SafeSqrt>(TFunction::Sqrt, "sqrt", "square root; of a negative x, sqrt(-x)"),
    Row<SafeExp>(TFunction::Exp, "exp", "e^x; 0 where it overflows or underflows"),
    Row<Sign>(TFunction::Sign, "sign", "1, 0 or -1"),
    TFunctionInfo{TFunction::Rnd, "rnd", 1, "a random number from 0 up to x", nullptr, nullptr},
    Row<Abs>(TFunction::Abs, "abs", "magnitude"),
};

constexpr bool InOrder() {
    for (std::size_t i = 0; i < kFunctions.size(); ++i)
        if (static_cast<std::size_t>(kFunctions[i].function) != i)
            return false;
    return true;
}
static_assert(InOrder(), "the rows follow TFunction");

} // namespace

std::span<const TFunctionInfo> ExpressionFunctions() {
    return kFunctions;
}

const TFunctionInfo& FunctionInfo(TFunction function) {
    const auto row = static_cast<std::size_t>(function);
    TONDRA_ASSERT(row < kFunctions.size());
    return kFunctions[row];
}

const TFunctionInfo* FindExpressionFunction(std::string_view name) {
    for (const TFunctionInfo& info : kFunctions)
        if (name == info.name)
            return &info;
    return nullptr;
}
