/*
 * Turns results that are not finite into the platform's floating-point errors.
 */
#include "eval/NodeRules.h"

#include "platform/Errors.h"

double RoundToDouble(long double value) {
    double rounded = static_cast<double>(value);
    // Not a number passes through here; only Checked rejects it.
    if (std::isinf(rounded))
        throw PlatformError(kFloatOverflowText);
    return rounded;
}

long double Checked(long double value) {
    if (std::isinf(value))
        throw PlatformError(kFloatOverflowText);
    if (std::isnan(value))
        throw PlatformError(kFloatInvalidText);
    return value;
}
