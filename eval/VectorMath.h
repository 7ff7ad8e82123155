#pragma once
// The functions of the expression language that SLEEF computes, over lanes
// and for one value. SLEEF's deterministic variants (the "cinz" ones, made
// without FMA) give the same bits in every width, so a statement (one
// value, the portable C build) and !Formula's blocks (2, 4 or 8 values at a
// time, chosen at run time by what the processor has) agree bit for bit;
// each function is within 1 ulp of the exact value. glibc's functions are
// as accurate, but scalar only, and their bits differ from SLEEF's in the
// last place for about 1% of arguments: one library serves both.
//
// The math-error rules of each function (eval/ExpressionFunctions.cpp) are
// applied by the caller, to both alike. Any thread.
#include "eval/ExpressionFunctions.h"

// The functions, each with its SLEEF name and accuracy (u10: 1.0 ulp).
#define TONDRA_VECTOR_MATH(X)                                                                      \
    X(Sin, sin, u10)                                                                               \
    X(Cos, cos, u10)                                                                               \
    X(Tan, tan, u10)                                                                               \
    X(Asin, asin, u10)                                                                             \
    X(Acos, acos, u10)                                                                             \
    X(Atan, atan, u10)                                                                             \
    X(Sinh, sinh, u10)                                                                             \
    X(Cosh, cosh, u10)                                                                             \
    X(Tanh, tanh, u10)                                                                             \
    X(Exp, exp, u10)                                                                               \
    X(Log, log, u10)                                                                               \
    X(Log10, log10, u10)

// SLEEF's value of `function` (one of the list) for one argument.
double VectorMathOne(TFunction function, double argument);
// out[j] = VectorMathOne(function, in[j]) for j < count, by the widest
// build the processor runs.
void VectorMath(TFunction function, const double* in, double* out, int count);

// The builds this processor runs (1 to 3) and each of them: for tests that
// compare them.
int VectorMathBuilds();
void VectorMathOfBuild(int build, TFunction function, const double* in, double* out, int count);
