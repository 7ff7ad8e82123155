#pragma once
// The arithmetic of the expression's operations, each rule written once:
// the program runner (eval/ProgramRunner.cpp) applies them to its lanes.
//
// Each rule takes a rounding policy that decides what happens where a value
// is rounded to double or where an operation's extended result is checked:
// TStrictRounding throws the platform's error at once; TFlaggingRounding
// only notes that one occurred, so that a loop over many samples runs
// without branches and repeats the failing lanes strictly.
#include "eval/ExpressionFunctions.h"
#include "platform/MathRules.h"

#include <cmath>
#include <cstdint>

// What a node of the parse tree (eval/Nodes.h) computes: its value (a
// literal, a variable, a sample), or its operation.
enum class TOperation : unsigned char {
    Value,
    Plus,
    Minus,
    Function, // a function of eval/ExpressionFunctions.h, rnd too
    Add,
    Sub,
    Mul,
    Div,
    Pow,
};

// Rounds an extended value to double; a result beyond the double range is
// the platform's floating-point overflow.
double RoundToDouble(long double value);
// Checks the result of an extended operation: infinite is an overflow, not a
// number is an invalid operation.
long double Checked(long double value);

// Check takes an extended result, or a double one (a function's).
//
// Round takes an extended value, or a double that stands for the rounded
// value of one (a sample, a variable, or a result rounded ahead of its use):
// rounding it again changes nothing, but an infinite one is still the
// overflow of that rounding.
struct TStrictRounding {
    double Round(long double value) const { return RoundToDouble(value); }
    double Round(double value) const { return RoundToDouble(value); }
    long double Check(long double value) const { return Checked(value); }
    double Check(double value) const { return static_cast<double>(Checked(value)); }
};

struct TFlaggingRounding {
    double Round(long double value) {
        const double rounded = static_cast<double>(value);
        failed |= std::isinf(rounded);
        return rounded;
    }
    double Round(double value) {
        failed |= std::isinf(value);
        return value;
    }
    long double Check(long double value) {
        failed |= !std::isfinite(value);
        return value;
    }
    double Check(double value) {
        failed |= !std::isfinite(value);
        return value;
    }
    bool failed = false;
};

namespace noderules {

// The operands are long double or double (see Round).
//
// + - *: the left operand is rounded to double, the operation runs in
// extended precision.
template <class R, class L, class T> long double Add(R& r, L left, T right) {
    return r.Round(left) + static_cast<long double>(right);
}
template <class R, class L, class T> long double Subtract(R& r, L left, T right) {
    return r.Round(left) - static_cast<long double>(right);
}
template <class R, class L, class T> long double Multiply(R& r, L left, T right) {
    return r.Round(left) * static_cast<long double>(right);
}
// True when the divisor rounds to 0 (or not a number): the quotient is then
// kDivisionByZero and the dividend is not evaluated.
template <class R, class T> bool DividesByZero(R& r, T right) {
    const double divisor = r.Round(right);
    return divisor == 0.0 || std::isnan(divisor);
}
inline constexpr long double kDivisionByZero = 1e30L;
template <class R, class L, class T> long double Divide(R& r, L left, T right) {
    return static_cast<long double>(left) / static_cast<long double>(r.Round(right));
}
// The exponent is rounded first, then the base.
template <class R, class L, class T> long double Power(R& r, L left, T right) {
    const double exponent = r.Round(right);
    return SafePow(r.Round(left), exponent);
}

// The function `function` other than rnd, of its argument rounded to
// double; each result is a double. An argument outside the function's
// domain fails the statement.
inline double Apply(TFunction function, double argument) {
    const TFunctionInfo& info = FunctionInfo(function);
    CheckDomain(info, argument);
    return info.rule(argument);
}
// The steps of rnd: 32676, not 32767. rnd(x) is k x / 32676 for k = draw
// mod 32676, so it never reaches x, and every script's random sequence
// depends on this number: it is not a misspelt RAND_MAX.
constexpr uint32_t kRandomSteps = 32676;

// rnd(argument) for one output of the generator.
inline long double Random(double argument, uint32_t draw) {
    const uint32_t k = draw % kRandomSteps;
    return static_cast<long double>(argument) * k / static_cast<long double>(kRandomSteps);
}

} // namespace noderules
