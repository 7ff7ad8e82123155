#pragma once
// The tick marks of a plot's rulers: values at a step of 1, 2 or 5 times a
// power of ten, chosen so that a span of values gets as many ticks as fit
// without exceeding a given number, and their labels: one notation for the
// whole ruler, with the fewest digits that tell ticks a step apart. Plain
// arithmetic, callable from any thread once the decimal separator is set.
#include <string>
#include <vector>

struct PlotTicks {
    // 1, 2 or 5 times a power of ten; 0 when there are no ticks.
    double step = 0.0;
    // The multiples of step inside the span, ascending, each computed from
    // its own index (no sum of steps drifts).
    std::vector<double> values;
};

// The smallest 1-2-5 step that gives at most maxCount ticks between `from`
// and `to` (either order, both included), and its ticks. No ticks when the
// span is empty or not finite, or maxCount < 1.
PlotTicks ChooseTicks(double from, double to, int maxCount);

// The same for a ruler of seconds written as a clock's times: below a
// second the 1-2-5 steps, from a second on steps of 1, 2, 5, 10, 15 and 30
// seconds, 1, 2, 5, 10, 15 and 30 minutes, then 1, 2, 3, 6 and 12 hours
// and 1-2-5 multiples of a day.
PlotTicks ChooseClockTicks(double from, double to, int maxCount);

// How a ruler writes its numbers; the same for every label of one ruler.
enum class TTickNotation : unsigned char {
    tnFixed,    // 1500, 0.25 (scientific only where fixed would be absurdly long)
    tnExponent, // 1.5E3, 2.5E-1: one exponent for the whole ruler
    tnAuto,     // fixed, unless scientific is more than two characters shorter
    tnClock,    // seconds as h:mm:ss, with the decimals the step needs (at most 3)
};

// Seconds as h:mm:ss with `decimals` (0 to 3) after a ".": 2703.82 with 3
// gives "0:45:03.820", -61 with 0 "-0:01:01".
std::string ClockTime(double seconds, int decimals);

// Whether times of a signal are written as a clock's: in seconds ("sec" or
// "s") and at least a minute long.
bool UsesClockTime(const std::string& unit, double duration);

// The labels of `ticks`, one per value, in one notation: decimals (or
// mantissa digits) as many as the step needs and no more, the decimal
// separator of DecimalSeparator(), zero as "0", no "-0".
std::vector<std::string> TickLabels(const PlotTicks& ticks, TTickNotation notation);

// `value` with the digits a ruler of step `step` gives its labels, in the
// notation that ruler uses (a reading, an extreme of a range). A step that
// is not positive and finite gives 15 significant digits.
std::string StepLabel(double value, double step, TTickNotation notation);
