#include "wave/WaveSignal.h"

#include "signal/Block.h"
#include "wave/BlockScaling.h"

#include <algorithm>

bool WaveSignal::FromBlock(const Block& block, int sampleRate) {
    SetFormat(sampleRate);
    const double scale = FullScaleFactor(block);
    if (scale == 0.0)
        return false;
    // Sample i takes block value i mod size: the block repeats when the wave
    // object is longer.
    const int n = block.GetSize();
    for (int first = 0; first < m_iCount; first += n)
        ScaleToSamples(block.Data(), std::min(n, m_iCount - first), scale,
                       m_pSamples.get() + first);
    return true;
}
