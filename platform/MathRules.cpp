/*
 * Computes square roots and powers without domain errors: SafePow filters its operands, then
 * multiplies for small whole exponents and leaves the rest to std::pow.
 */
#include "platform/MathRules.h"

#include "platform/Errors.h"

#include <cfloat>
#include <cmath>

namespace {
bool Underflows(double r) {
    return r != 0.0 && std::fabs(r) < DBL_MIN;
}
} // namespace

double SafeSqrt(double x) {
    return std::sqrt(x < 0 ? -x : x);
}

long double SafePow(double x, double y) {
    // Tested before y == 0, so 0 to the power 0 gives 0.
    if (x == 0.0 || !std::isfinite(x) || !std::isfinite(y))
        return 0.0L;
    bool integral = std::trunc(y) == y;
    if (x < 0 && !integral)
        return 0.0L;
    if (y == 0.0)
        return 1.0L;
    if (integral && std::fabs(y) < 4096.0) {
        unsigned n = static_cast<unsigned>(std::fabs(y));
        long double base = x;
        long double result = 1.0L;
        // One squaring per bit of n: for n = 5 (binary 101) result takes x, then x^4.
        while (n != 0) {
            if (n & 1u)
                result *= base;
            n >>= 1;
            if (n != 0)
                base *= base;
        }
        if (y < 0)
            result = 1.0L / result;
        if (std::fabs(result) > static_cast<long double>(DBL_MAX))
            throw PlatformError(kFloatOverflowText);
        return result;
    }
    // A negative x gets here only with a whole y, so the power is real.
    double r = std::pow(x, y);
    if (!std::isfinite(r) || Underflows(r))
        return 0.0L;
    return r;
}
