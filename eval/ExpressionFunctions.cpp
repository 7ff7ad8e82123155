/*
 * Keeps the table of functions an expression can call and answers lookups in it. A row ties a name
 * to a rule for one value, a loop over many lanes and, where the argument is limited, a domain
 * test. Names are resolved by FindExpressionFunction, enumerators by FunctionInfo, and both return
 * references into the same constant table, which lives as long as the program. CheckDomain is a
 * separate step that turns a rejected argument into a MessageError.
 */
#include "eval/ExpressionFunctions.h"

#include "eval/VectorMath.h"
#include "platform/Assert.h"
#include "platform/Errors.h"
#include "platform/MathRules.h"
#include "platform/Text.h"

#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

template <TFunction function> bool VectorLanes(const double* in, double* out, int count) {
    return VectorMath(function, in, out, count);
}

double Floor(double x) {
    return std::floor(x);
}
double Ceil(double x) {
    return std::ceil(x);
}
// Halves away from 0, as a calculator rounds.
double Round(double x) {
    return std::round(x);
}
double Trunc(double x) {
    return std::trunc(x);
}
double Sign(double x) {
    // Both zeros give 0.0, since -0.0 == 0 holds.
    if (x > 0)
        return 1.0;
    return x == 0 ? 0.0 : -1.0;
}
double Abs(double x) {
    return std::fabs(x);
}

bool Positive(double x) {
    // Written as a negation so that a NaN passes: every comparison with it is false. WithinOne
    // does the same, so only real numbers out of range are reported as domain errors.
    return !(x <= 0);
}
bool WithinOne(double x) {
    return !(std::fabs(x) > 1);
}

// The kernel of a rule: the loop, with the rule inlined.
template <double (*rule)(double)> bool Lanes(const double* in, double* out, int count) {
    uint64_t notFinite = 0;
    for (int j = 0; j < count; ++j) {
        out[j] = rule(in[j]);
        // The input is tested as well as the result because a rule can hide it: Sign turns an
        // infinity into 1 or -1. Gathering bits instead of leaving early fills every lane of
        // `out`.
        notFinite |= vectorrules::NotFiniteBit(in[j]) | vectorrules::NotFiniteBit(out[j]);
    }
    return !vectorrules::AnyNotFinite(notFinite);
}

template <double (*rule)(double)>
constexpr TFunctionInfo Row(TFunction function, const char* name, const char* summary,
                            bool (*inDomain)(double) = nullptr) {
    // The single rule and the loop come from the same template argument, so one value and a block
    // of values are computed by the same code.
    return {function, name, 1, summary, inDomain, rule, &Lanes<rule>};
}
// A function of SLEEF's (eval/VectorMath.h).
template <TFunction function>
constexpr TFunctionInfo VectorRow(const char* name, const char* summary,
                                  bool (*inDomain)(double) = nullptr) {
    return {function, name, 1, summary, inDomain, &VectorMathOne<function>, &VectorLanes<function>};
}

// A row's position must equal its enumerator's value. The rnd row has neither rule nor loop, so
// check for null before calling through them.
constexpr std::array kFunctions{
    VectorRow<TFunction::Sin>("sin", "sine, in radians; 0 from 2^53 on"),
    VectorRow<TFunction::Cos>("cos", "cosine, in radians; 0 from 2^53 on"),
    VectorRow<TFunction::Tan>("tan", "tangent, in radians; 0 from 2^53 on"),
    VectorRow<TFunction::Asin>("asin", "arc sine, -1 <= x <= 1", WithinOne),
    VectorRow<TFunction::Acos>("acos", "arc cosine, -1 <= x <= 1", WithinOne),
    VectorRow<TFunction::Atan>("atan", "arc tangent"),
    VectorRow<TFunction::Sinh>("sinh", "hyperbolic sine"),
    VectorRow<TFunction::Cosh>("cosh", "hyperbolic cosine"),
    VectorRow<TFunction::Tanh>("tanh", "hyperbolic tangent"),
    Row<SafeSqrt>(TFunction::Sqrt, "sqrt", "square root; of a negative x, sqrt(-x)"),
    VectorRow<TFunction::Exp>("exp", "e^x; 0 where it overflows or underflows"),
    VectorRow<TFunction::Log>("log", "natural logarithm, x > 0", Positive),
    VectorRow<TFunction::Log10>("log10", "logarithm to base 10, x > 0", Positive),
    Row<Floor>(TFunction::Floor, "floor", "the next whole number down"),
    Row<Ceil>(TFunction::Ceil, "ceil", "the next whole number up"),
    Row<Round>(TFunction::Round, "round", "the nearest whole number, halves away from 0"),
    Row<Trunc>(TFunction::Trunc, "trunc", "the whole part, towards 0"),
    Row<Sign>(TFunction::Sign, "sign", "1, 0 or -1"),
    TFunctionInfo{TFunction::Rnd, "rnd", 1, "a random number from 0 up to x", nullptr, nullptr,
                  nullptr},
    Row<Abs>(TFunction::Abs, "abs", "magnitude"),
};
static_assert(kFunctions.size() <= kMaxFunctions);

// Run at compile time: a row out of place stops the build instead of making FunctionInfo return
// another function's row.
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
    // The match is exact and case-sensitive; an unknown name gives null.
    for (const TFunctionInfo& info : kFunctions)
        if (name == info.name)
            return &info;
    return nullptr;
}

void CheckDomain(const TFunctionInfo& function, double argument) {
    if (function.inDomain == nullptr || function.inDomain(argument))
        return;
    // The shortest of 15 and 17 digits that reads back as the argument.
    char value[32];
    // For asin of 1.0000000000000002, 15 digits print "1", which reads back as a different number,
    // so 17 digits are used; otherwise the message would reject a valid-looking 1.
    std::snprintf(value, sizeof value, "%.15g", argument);
    if (std::strtod(value, nullptr) != argument)
        std::snprintf(value, sizeof value, "%.17g", argument);
    throw MessageError(Format("%s is outside the domain of %s", value, function.name));
}
