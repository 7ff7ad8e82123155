#include "eval/ExpressionFunctions.h"

#include "platform/Assert.h"
#include "platform/Errors.h"
#include "platform/MathRules.h"
#include "platform/Text.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr double kTrigLimit = 9007199254740992.0; // 2^53, as sin and cos

// tan as sin and cos: 0 from 2^53 on and for not a number.
double Tan(double x) {
    return std::fabs(x) >= kTrigLimit || std::isnan(x) ? 0.0 : std::tan(x);
}
double Asin(double x) {
    return std::asin(x);
}
double Acos(double x) {
    return std::acos(x);
}
double Atan(double x) {
    return std::atan(x);
}
double Sinh(double x) {
    return std::sinh(x);
}
double Cosh(double x) {
    return std::cosh(x);
}
double Tanh(double x) {
    return std::tanh(x);
}
double Log(double x) {
    return std::log(x);
}
double Log10(double x) {
    return std::log10(x);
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
    if (x > 0)
        return 1.0;
    return x == 0 ? 0.0 : -1.0;
}
double Abs(double x) {
    return std::fabs(x);
}

bool Positive(double x) {
    return !(x <= 0);
}
bool WithinOne(double x) {
    return !(std::fabs(x) > 1);
}

// The kernel of a rule: the loop, with the rule inlined.
template <double (*rule)(double)> void Lanes(const double* in, double* out, int count) {
    for (int j = 0; j < count; ++j)
        out[j] = rule(in[j]);
}

template <double (*rule)(double)>
constexpr TFunctionInfo Row(TFunction function, const char* name, const char* summary,
                            bool (*inDomain)(double) = nullptr) {
    return {function, name, 1, summary, inDomain, rule, &Lanes<rule>};
}

constexpr std::array kFunctions{
    Row<SafeSin>(TFunction::Sin, "sin", "sine, in radians; 0 from 2^53 on"),
    Row<SafeCos>(TFunction::Cos, "cos", "cosine, in radians; 0 from 2^53 on"),
    Row<Tan>(TFunction::Tan, "tan", "tangent, in radians; 0 from 2^53 on"),
    Row<Asin>(TFunction::Asin, "asin", "arc sine, -1 <= x <= 1", WithinOne),
    Row<Acos>(TFunction::Acos, "acos", "arc cosine, -1 <= x <= 1", WithinOne),
    Row<Atan>(TFunction::Atan, "atan", "arc tangent"),
    Row<Sinh>(TFunction::Sinh, "sinh", "hyperbolic sine"),
    Row<Cosh>(TFunction::Cosh, "cosh", "hyperbolic cosine"),
    Row<Tanh>(TFunction::Tanh, "tanh", "hyperbolic tangent"),
    Row<SafeSqrt>(TFunction::Sqrt, "sqrt", "square root; of a negative x, sqrt(-x)"),
    Row<SafeExp>(TFunction::Exp, "exp", "e^x; 0 where it overflows or underflows"),
    Row<Log>(TFunction::Log, "log", "natural logarithm, x > 0", Positive),
    Row<Log10>(TFunction::Log10, "log10", "logarithm to base 10, x > 0", Positive),
    Row<Floor>(TFunction::Floor, "floor", "the next whole number down"),
    Row<Ceil>(TFunction::Ceil, "ceil", "the next whole number up"),
    Row<Round>(TFunction::Round, "round", "the nearest whole number, halves away from 0"),
    Row<Trunc>(TFunction::Trunc, "trunc", "the whole part, towards 0"),
    Row<Sign>(TFunction::Sign, "sign", "1, 0 or -1"),
    TFunctionInfo{TFunction::Rnd, "rnd", 1, "a random number from 0 up to x", nullptr, nullptr,
                  nullptr},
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

void CheckDomain(const TFunctionInfo& function, double argument) {
    if (function.inDomain == nullptr || function.inDomain(argument))
        return;
    // The shortest of 15 and 17 digits that reads back as the argument.
    char value[32];
    std::snprintf(value, sizeof value, "%.15g", argument);
    if (std::strtod(value, nullptr) != argument)
        std::snprintf(value, sizeof value, "%.17g", argument);
    throw MessageError(Format("%s is outside the domain of %s", value, function.name));
}
