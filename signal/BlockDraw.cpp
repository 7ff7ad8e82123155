// Block::Draw: the whole plot of a block's samples.
#include "signal/Block.h"
#include "signal/PlotDraw.h"

#include "platform/Assert.h"

void Block::Draw(ICanvas& canvas, const CanvasRect& rect, double low, double high, int gridX,
                 int gridY) const {
    TONDRA_ASSERT(m_iSize);
    const int kd = 0;
    // Only the first half of a dmPower block holds power values: 8 samples give kf = 3, against 7
    // in the other domains.
    const int kf = m_eDomain == dmPower ? m_iSize / 2 - 1 : m_iSize - 1;
    TONDRA_ASSERT(kd < kf);
    TONDRA_ASSERT(low < high);
    DrawPlot(canvas, rect, {low, high}, gridX, gridY, m_pData, {kd, kf});
}
