#include "wave/WaveSignal.h"

#include "signal/Block.h"

#include <cmath>

namespace {

// A scaled sample as 16 bits, truncated toward zero. Only a peak too small
// for its reciprocal can push a value past full scale or make it not a
// number (0 times an infinite scale); those are clamped or become 0.
int16_t ToSample(double scaled) {
    if (std::isnan(scaled))
        return 0;
    if (scaled >= 32767.0)
        return 32767;
    if (scaled <= -32767.0)
        return -32767;
    return static_cast<int16_t>(scaled);
}

} // namespace

bool WaveSignal::FromBlock(const Block& block, int sampleRate) {
    SetFormat(sampleRate);
    const int n = block.GetSize();
    if (n == 0)
        return false;
    const BlockExtremes extremes = block.MinMax(0, -1);
    double peak = extremes.dMax;
    if (std::fabs(extremes.dMin) > peak)
        peak = std::fabs(extremes.dMin);
    if (peak == 0.0 || !std::isfinite(peak))
        return false;

    const double scale = 32767.0 / peak;
    const double* values = block.Data();
    // Sample i takes block value i mod n: the block repeats when the wave
    // object is longer.
    for (int i = 0; i < m_iCount;)
        for (int k = 0; k < n && i < m_iCount; ++k, ++i)
            m_pSamples[i] = ToSample(values[k] * scale);
    return true;
}
