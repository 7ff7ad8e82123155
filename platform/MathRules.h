#pragma once
// The process-wide math-error rules of square roots of negatives and power
// domain errors: results are replaced without a message, for the evaluator
// and the signal functions alike (the expression functions' own are the
// rules in eval/VectorMath.h). Only an integral power whose result leaves
// the double range is an error: the platform's floating-point overflow
// (PlatformError).

// sqrt(|x|) for negative x.
double SafeSqrt(double x);
// 0 when x is 0, when x or y is infinite or not a number, and when x < 0 and y
// is not an integer; 1 when y is 0; for an integral |y| < 4096 the power by
// repeated multiplication in extended precision (the reciprocal for negative
// y), an overflow of the double range being an error; otherwise through
// logarithms, with 0 for a result that overflows or underflows.
long double SafePow(double x, double y);
