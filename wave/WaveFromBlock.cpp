#include "wave/WaveSignal.h"

#include "signal/Block.h"

#include <algorithm>
#include <cmath>

namespace {

// A scaled sample as 16 bits, truncated toward zero. Only a peak too small
// for its reciprocal can push a value past full scale or make it not a
// number (0 times an infinite scale); those are clamped or become 0.
// Branch-free, so that the loop below vectorises.
int16_t ToSample(double scaled) {
    const double number = scaled == scaled ? scaled : 0.0;
    return static_cast<int16_t>(std::clamp(number, -32767.0, 32767.0));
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
    for (int first = 0; first < m_iCount; first += n) {
        const int length = std::min(n, m_iCount - first);
        int16_t* out = m_pSamples.get() + first;
        for (int k = 0; k < length; ++k)
            out[k] = ToSample(values[k] * scale);
    }
    return true;
}
