#include "signal/PlotTicks.h"

#include "platform/Numbers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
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

PlotTicks ChooseClockTicks(double from, double to, int maxCount) {
    PlotTicks ticks = ChooseTicks(from, to, maxCount);
    if (!(ticks.step >= 1))
        return ticks;
    static constexpr double kSteps[] = {1,   2,   5,    10,   15,   30,    60,    120,   300,
                                        600, 900, 1800, 3600, 7200, 10800, 21600, 43200, 86400};
    if (from > to)
        std::swap(from, to);
    double step = 0;
    for (double candidate : kSteps)
        if (std::floor(to / candidate) - std::ceil(from / candidate) + 1 <= maxCount) {
            step = candidate;
            break;
        }
    if (step == 0) {
        // Beyond a day a tick: 1-2-5 multiples of days.
        const PlotTicks days = ChooseTicks(from / 86400, to / 86400, maxCount);
        step = std::max(days.step, 1.0) * 86400;
    }
    ticks.step = step;
    ticks.values.clear();
    for (double k = std::ceil(from / step); k * step <= to; ++k)
        ticks.values.push_back(k * step);
    return ticks;
}

namespace {

// Longer fixed labels than this are written in scientific notation even
// where fixed notation was asked for.
constexpr size_t kLongestFixed = 20;

// The power of ten of a 1-2-5 step (or of any positive value).
int PowerOfTen(double v) {
    return static_cast<int>(std::floor(std::log10(v) + 1e-9));
}

std::string WithSeparator(std::string text) {
    std::replace(text.begin(), text.end(), '.', DecimalSeparator());
    // "-0", "-0.00": the sign of a value that rounds to zero goes.
    if (text.size() > 1 && text[0] == '-' && text.find_first_not_of("0.,", 1) == std::string::npos)
        text.erase(0, 1);
    return text;
}

std::string Fixed(double value, int decimals) {
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return WithSeparator(buffer);
}

std::string Scientific(double value, int exponent, int decimals) {
    if (value == 0)
        return "0";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*fE%d", decimals, value / std::pow(10.0, exponent),
                  exponent);
    return WithSeparator(buffer);
}

// Labels of `values` at a step of 10^stepPower (or 2 or 5 times it).
std::vector<std::string> Labels(const std::vector<double>& values, double span, int stepPower,
                                TTickNotation notation) {
    if (notation == TTickNotation::tnClock) {
        std::vector<std::string> clock;
        clock.reserve(values.size());
        for (double v : values)
            clock.push_back(
                ClockTime(std::fabs(v) < span * 1e-12 ? 0 : v, std::clamp(-stepPower, 0, 3)));
        return clock;
    }
    double largest = 0;
    for (double v : values)
        largest = std::max(largest, std::fabs(v));
    std::vector<std::string> fixed;
    std::vector<std::string> scientific;
    size_t fixedWidth = 0;
    size_t scientificWidth = 0;
    const int exponent = largest > 0 ? PowerOfTen(largest) : 0;
    for (double v : values) {
        // A tick that is zero up to rounding says 0, not 1.4E-17.
        if (std::fabs(v) < span * 1e-12)
            v = 0;
        if (notation != TTickNotation::tnExponent) {
            fixed.push_back(Fixed(v, std::max(0, -stepPower)));
            fixedWidth = std::max(fixedWidth, fixed.back().size());
        }
        if (notation != TTickNotation::tnFixed || fixedWidth > kLongestFixed) {
            scientific.push_back(Scientific(v, exponent, std::max(0, exponent - stepPower)));
            scientificWidth = std::max(scientificWidth, scientific.back().size());
        }
    }
    if (notation == TTickNotation::tnFixed && fixedWidth <= kLongestFixed)
        return fixed;
    // Fixed notation reads more easily: it wins unless it takes more than
    // two characters more.
    if (notation == TTickNotation::tnAuto && fixedWidth <= kLongestFixed &&
        fixedWidth <= scientificWidth + 2)
        return fixed;
    if (scientific.size() < values.size()) {
        scientific.clear();
        for (double v : values)
            scientific.push_back(Scientific(std::fabs(v) < span * 1e-12 ? 0 : v, exponent,
                                            std::max(0, exponent - stepPower)));
    }
    return scientific;
}

} // namespace

std::string ClockTime(double seconds, int decimals) {
    if (!std::isfinite(seconds) || std::fabs(seconds) >= 9e15)
        return FloatToStr(seconds);
    decimals = std::clamp(decimals, 0, 3);
    long long scale = 1;
    for (int d = 0; d < decimals; ++d)
        scale *= 10;
    // Rounded once, in whole units of the last decimal, so that 59.9996
    // becomes 1:00.000, not 0:59.1000.
    const long long units = std::llround(std::fabs(seconds) * static_cast<double>(scale));
    const long long whole = units / scale;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s%lld:%02lld:%02lld",
                  seconds < 0 && units > 0 ? "-" : "", whole / 3600, whole / 60 % 60, whole % 60);
    std::string text = buffer;
    if (decimals > 0) {
        std::snprintf(buffer, sizeof buffer, ".%0*lld", decimals, units % scale);
        text += buffer;
    }
    return text;
}

bool UsesClockTime(const std::string& unit, double duration) {
    return (unit == "sec" || unit == "s") && std::fabs(duration) >= 60;
}

std::vector<std::string> TickLabels(const PlotTicks& ticks, TTickNotation notation) {
    if (ticks.values.empty() || !(ticks.step > 0))
        return {};
    const double span = ticks.values.back() - ticks.values.front() + ticks.step;
    return Labels(ticks.values, span, PowerOfTen(ticks.step), notation);
}

std::string StepLabel(double value, double step, TTickNotation notation) {
    if (!(step > 0) || !std::isfinite(step) || !std::isfinite(value))
        return FloatToStr(value);
    return Labels({value}, 0, PowerOfTen(step), notation).front();
}
