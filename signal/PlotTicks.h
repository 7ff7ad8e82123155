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

// How a ruler writes its numbers; the same for every label of one ruler.
enum class TTickNotation : unsigned char {
    tnFixed,    // 1500, 0.25 (scientific only where fixed would be absurdly long)
    tnExponent, // 1.5E3, 2.5E-1: one exponent for the whole ruler
    tnAuto,     // fixed, unless scientific is more than two characters shorter
};

// The labels of `ticks`, one per value, in one notation: decimals (or
// mantissa digits) as many as the step needs and no more, the decimal
// separator of DecimalSeparator(), zero as "0", no "-0".
std::vector<std::string> TickLabels(const PlotTicks& ticks, TTickNotation notation);

// `value` with the digits a ruler of step `step` gives its labels, in the
// notation that ruler uses (a reading, an extreme of a range). A step that
// is not positive and finite gives 15 significant digits.
std::string StepLabel(double value, double step, TTickNotation notation);
