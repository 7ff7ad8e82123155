#pragma once
// The process-wide math-error rules: results of square roots of negatives,
// power domain errors, exponential overflow and sines of huge arguments are
// replaced without a message, for the evaluator and the signal functions
// alike. Only an integral power whose result leaves the double range is an
// error: the platform's floating-point overflow (PlatformError).

// sqrt(|x|) for negative x.
double SafeSqrt(double x);
// 0 when x is 0, when x or y is infinite or not a number, and when x < 0 and y
// is not an integer; 1 when y is 0; for an integral |y| < 4096 the power by
// repeated multiplication in extended precision (the reciprocal for negative
// y), an overflow of the double range being an error; otherwise through
// logarithms, with 0 for a result that overflows or underflows.
long double SafePow(double x, double y);
// e^x, 0 when the result overflows or underflows the double range.
double SafeExp(double x);
// sin and cos, 0 for arguments of magnitude 2^53 or more (infinities too).
double SafeSin(double x);
double SafeCos(double x);
