#pragma once
// The functions of the expression language that SLEEF computes, over lanes
// and for one value. SLEEF's deterministic variants (the "cinz" ones, made
// without FMA) give the same bits in every width, so a statement (one
// value, in the plain build) and !Formula's blocks (2, 4 or 8 values at a
// time, chosen at run time by what the processor has) agree bit for bit;
// each function is within 1 ulp of the exact value. glibc's functions are
// as accurate, but scalar only, and their bits differ from SLEEF's in the
// last place for about 1% of arguments: one library serves both.
//
// Any thread.
#include "eval/ExpressionFunctions.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>

// The math-error rules of these functions, applied to SLEEF's value `r` of
// the argument x; the same in every build.
namespace vectorrules {

// sin, cos and tan: 0 from 2^53 on, and for not a number.
inline double Trigonometric(double x, double r) {
    return std::fabs(x) < 0x1p53 ? r : 0.0;
}
// Below 2^-27 the odd functions whose value is x plus or minus a third of
// x^3 or less (sin, tan, sinh, tanh) round to x itself: no call is needed
// for one value, and SLEEF's sinh and tanh may be an ulp off there.
constexpr double kOddTiny = 0x1p-27;
inline double Sine(double x, double r) {
    return std::fabs(x) < kOddTiny ? x : Trigonometric(x, r);
}
// exp: 0 where the result overflows or underflows (and for not a number).
inline double Exponential(double, double r) {
    return r >= DBL_MIN && r <= DBL_MAX ? r : 0.0;
}
// SLEEF's sinh and cosh are valid up to 709, below the overflow at 710.48:
// above, the extended ones, rounded.
inline double HyperbolicSine(double x, double r) {
    if (std::fabs(x) < kOddTiny)
        return x;
    return std::fabs(x) <= 709 ? r : static_cast<double>(std::sinh(static_cast<long double>(x)));
}
inline double HyperbolicCosine(double x, double r) {
    return std::fabs(x) <= 709 ? r : static_cast<double>(std::cosh(static_cast<long double>(x)));
}
inline double HyperbolicTangent(double x, double r) {
    return std::fabs(x) < kOddTiny ? x : r;
}
inline double AsComputed(double, double r) {
    return r;
}

// The top bit set for x infinite or not a number (the exponent's bits all
// set), none set otherwise: what loops OR together and test once. Adds and
// masks only, which every vector build has (SSE2 has no 64-bit compares).
inline uint64_t NotFiniteBit(double x) {
    constexpr uint64_t kExponent = 0x7ff0000000000000ULL;
    return (std::bit_cast<uint64_t>(x) & kExponent) + (uint64_t{1} << 52);
}
inline bool AnyNotFinite(uint64_t bits) {
    return (bits >> 63) != 0;
}

} // namespace vectorrules

// The functions, each with its SLEEF name, accuracy (u10: 1.0 ulp) and rules.
#define TONDRA_VECTOR_MATH(X)                                                                      \
    X(Sin, sin, u10, Sine)                                                                         \
    X(Cos, cos, u10, Trigonometric)                                                                \
    X(Tan, tan, u10, Sine)                                                                         \
    X(Asin, asin, u10, AsComputed)                                                                 \
    X(Acos, acos, u10, AsComputed)                                                                 \
    X(Atan, atan, u10, AsComputed)                                                                 \
    X(Sinh, sinh, u10, HyperbolicSine)                                                             \
    X(Cosh, cosh, u10, HyperbolicCosine)                                                           \
    X(Tanh, tanh, u10, HyperbolicTangent)                                                          \
    X(Exp, exp, u10, Exponential)                                                                  \
    X(Log, log, u10, AsComputed)                                                                   \
    X(Log10, log10, u10, AsComputed)

// The value of `function` (one of the list) for one argument, its rules
// applied, in the plain build (a statement's call).
template <TFunction function> double VectorMathOne(double argument);
#define TONDRA_VECTOR_ONE_DECLARED(function, name, accuracy, rules)                                \
    template <> double VectorMathOne<TFunction::function>(double argument);
TONDRA_VECTOR_MATH(TONDRA_VECTOR_ONE_DECLARED)
#undef TONDRA_VECTOR_ONE_DECLARED
// out[j] = VectorMathOne<function>(in[j]) for j < count, by the widest
// build the processor runs. True when every argument and every result is
// finite (the caller's checks then find nothing).
bool VectorMath(TFunction function, const double* in, double* out, int count);

// out[j] = start + double(first + j) * interval for j < count, the abscissa
// x of lanes, with the bits of that double arithmetic, in the widest build.
void AbscissaLanes(double start, double interval, int64_t first, int count, double* out);

// The builds this processor runs and each of them, `build` from 0 (the
// plain one) to VectorMathBuilds() - 1: for tests that compare them.
int VectorMathBuilds();
bool VectorMathOfBuild(int build, TFunction function, const double* in, double* out, int count);
void AbscissaOfBuild(int build, double start, double interval, int64_t first, int count,
                     double* out);
