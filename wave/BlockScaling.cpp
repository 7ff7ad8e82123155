/*
 * Finds the factor for a block's peak and applies it to plain doubles; a factor of 0 turns every
 * value into 0.
 */
#include "wave/BlockScaling.h"

#include "signal/Block.h"

#include <algorithm>
#include <cmath>

double FullScaleFactor(const Block& block) {
    if (block.GetSize() == 0)
        return 0.0;
    const BlockExtremes extremes = block.MinMax(0, -1);
    double peak = extremes.dMax;
    // Extremes of 0.25 and -0.5 give a peak of 0.5.
    if (std::fabs(extremes.dMin) > peak)
        peak = std::fabs(extremes.dMin);
    if (peak == 0.0 || !std::isfinite(peak))
        return 0.0;
    return 32767.0 / peak;
}

void ScaleToSamples(const double* values, int n, double scale, int16_t* out) {
    // Branch-free, so that the loop vectorises.
    for (int k = 0; k < n; ++k) {
        const double scaled = values[k] * scale;
        // Only NaN differs from itself; clamp would let it through to an undefined integer
        // conversion.
        const double number = scaled == scaled ? scaled : 0.0;
        out[k] = static_cast<int16_t>(std::clamp(number, -32767.0, 32767.0));
    }
}
