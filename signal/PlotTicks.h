#pragma once
// The tick marks of a plot's rulers: values at a step of 1, 2 or 5 times a
// power of ten, chosen so that a span of values gets as many ticks as fit
// without exceeding a given number. Plain arithmetic, callable from any
// thread.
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
