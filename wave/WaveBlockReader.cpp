#include "wave/WaveBlockReader.h"

#include "platform/Assert.h"
#include "platform/RunControl.h"
#include "signal/Block.h"

#include <algorithm>
#include <vector>

namespace {

void SetAttributes(Block& block, uint32_t rate) {
    block.SetUnit("sec");
    block.Interval() = 1.0 / rate;
}

} // namespace

bool ReadWaveIntoBlock(WaveReader& reader, Block& block, TRunControl* control) {
    TONDRA_ASSERT(reader.SampleRate() > 0);
    const int frames = reader.FrameCount();
    std::vector<int16_t> piece(static_cast<size_t>(std::min(kWorkPiece, frames)));
    // The first piece is read before the block is touched.
    int got = reader.Read(piece.data(), static_cast<int>(piece.size()));
    if (got == 0)
        return false;
    block.SetSize(frames);
    SetAttributes(block, reader.SampleRate());
    double* data = block.Data();
    int done = 0;
    while (got > 0) {
        std::copy(piece.begin(), piece.begin() + got, data + done);
        done += got;
        PollRun(control, done, frames);
        got = reader.Read(piece.data(), std::min(kWorkPiece, frames - done));
    }
    if (done < frames) {
        const std::vector<double> kept(data, data + done);
        block.SetSize(done);
        SetAttributes(block, reader.SampleRate());
        std::copy(kept.begin(), kept.end(), block.Data());
    }
    return true;
}
