#pragma once
// The arithmetic of the expression nodes, written once for the tree walk
// (eval/Nodes.cpp) and the block evaluator (eval/BlockEvaluator.cpp), so that
// both give the same bits.
//
// Each rule takes a rounding policy that decides what happens where a value
// is rounded to double or where an operation's extended result is checked:
// TStrictRounding throws the platform's error at once (the tree walk);
// TFlaggingRounding only notes that one occurred, so that a loop over many
// samples runs without branches and repeats the failing sample strictly.
#include "platform/MathRules.h"

#include <cmath>
#include <cstdint>

// Rounds an extended value to double; a result beyond the double range is
// the platform's floating-point overflow.
double RoundToDouble(long double value);
// Checks the result of an extended operation: infinite is an overflow, not a
// number is an invalid operation.
long double Checked(long double value);

struct TStrictRounding {
    double Round(long double value) const { return RoundToDouble(value); }
    long double Check(long double value) const { return Checked(value); }
};

struct TFlaggingRounding {
    double Round(long double value) {
        const double rounded = static_cast<double>(value);
        failed |= std::isinf(rounded);
        return rounded;
    }
    long double Check(long double value) {
        failed |= !std::isfinite(value);
        return value;
    }
    bool failed = false;
};

namespace noderules {

// + - *: the left operand is rounded to double, the operation runs in
// extended precision.
template <class R> long double Add(R& r, long double left, long double right) {
    return r.Round(left) + right;
}
template <class R> long double Subtract(R& r, long double left, long double right) {
    return r.Round(left) - right;
}
template <class R> long double Multiply(R& r, long double left, long double right) {
    return r.Round(left) * right;
}
// True when the divisor rounds to 0 (or not a number): the quotient is then
// kDivisionByZero and the dividend is not evaluated.
template <class R> bool DividesByZero(R& r, long double right) {
    const double divisor = r.Round(right);
    return divisor == 0.0 || std::isnan(divisor);
}
inline constexpr long double kDivisionByZero = 1e30L;
template <class R> long double Divide(R& r, long double left, long double right) {
    return left / static_cast<long double>(r.Round(right));
}
// The exponent is rounded first, then the base.
template <class R> long double Power(R& r, long double left, long double right) {
    const double exponent = r.Round(right);
    return SafePow(r.Round(left), exponent);
}

inline long double Sign(double argument) {
    if (argument > 0)
        return 1.0L;
    return argument == 0 ? 0.0L : -1.0L;
}
// rnd(argument) for one output of the generator.
inline long double Random(double argument, uint32_t draw) {
    const uint32_t k = draw % 32676u;
    return static_cast<long double>(argument) * k / 32676.0L;
}

} // namespace noderules
