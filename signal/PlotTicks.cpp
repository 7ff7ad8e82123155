#include "signal/PlotTicks.h"

#include <cmath>
#include <utility>

namespace {

// k * mantissa * 10^exponent with one rounding where the power of ten is
// inexact: 3 * 0.1 gives 0.3, not 0.30000000000000004.
double TickValue(double k, int mantissa, int exponent) {
    if (exponent >= 0)
        return k * mantissa * std::pow(10.0, exponent);
    return k * mantissa / std::pow(10.0, -exponent);
}

} // namespace

PlotTicks ChooseTicks(double from, double to, int maxCount) {
    PlotTicks ticks;
    if (from > to)
        std::swap(from, to);
    if (!(from < to) || !std::isfinite(from) || !std::isfinite(to) || maxCount < 1)
        return ticks;
    // Divided first, so that spans near the double range do not overflow.
    const double raw = to / maxCount - from / maxCount;
    int exponent = static_cast<int>(std::floor(std::log10(raw)));
    static constexpr int kMantissas[] = {1, 2, 5};
    for (int tries = 0; tries < 8; ++tries) {
        for (int mantissa : kMantissas) {
            const double step = TickValue(1, mantissa, exponent);
            const double first = std::ceil(from / step);
            const double last = std::floor(to / step);
            if (last - first + 1 > maxCount)
                continue;
            // Indices beyond 2^53 are no longer exact: no ticks rather than
            // wrong ones.
            if (std::fabs(first) > 9007199254740992.0 || std::fabs(last) > 9007199254740992.0)
                return ticks;
            ticks.step = step;
            for (double k = first; k <= last; ++k) {
                const double v = TickValue(k, mantissa, exponent);
                if (v >= from && v <= to)
                    ticks.values.push_back(v);
            }
            return ticks;
        }
        ++exponent;
    }
    return ticks;
}
