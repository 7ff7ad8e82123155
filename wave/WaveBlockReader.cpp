#include "wave/WaveBlockReader.h"

#include "platform/Assert.h"
#include "platform/RunControl.h"
#include "platform/ThreadPool.h"
#include "signal/Block.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// Frames converted by one thread at a time: 2 MiB of doubles, one huge page
// of the block, so that no two threads fault in the same page.
constexpr int kConvertPiece = 1 << 18;

// Frames read from the file at a time: a piece for each of the pool's
// threads (up to 16), one piece of polling work with a single thread.
int ReadPiece() {
    const int threads = std::min(ThreadCount(), 16);
    return threads == 1 ? kWorkPiece : kConvertPiece * threads;
}

void SetAttributes(Block& block, uint32_t rate) {
    block.SetUnit("sec");
    block.Interval() = 1.0 / rate;
}

} // namespace

bool ReadWaveIntoBlock(WaveReader& reader, Block& block, TRunControl* control) {
    TONDRA_ASSERT(reader.SampleRate() > 0);
    const int frames = reader.FrameCount();
    const int readPiece = ReadPiece();
    std::vector<int16_t> piece(static_cast<size_t>(std::min(readPiece, frames)));
    // The first piece is read before the block is touched.
    int got = reader.Read(piece.data(), static_cast<int>(piece.size()));
    if (got == 0)
        return false;
    block.SetSize(frames);
    SetAttributes(block, reader.SampleRate());
    double* data = block.Data();
    int done = 0;
    while (got > 0) {
        // Converted on the pool's threads, which also share the first
        // touch (and so the zeroing) of the block's fresh pages.
        ParallelFor(got, kConvertPiece, nullptr, [&](std::int64_t begin, std::int64_t end) {
            std::copy(piece.begin() + begin, piece.begin() + end, data + done + begin);
        });
        done += got;
        PollRun(control, done, frames);
        got = reader.Read(piece.data(), std::min(readPiece, frames - done));
    }
    if (done < frames) {
        const std::vector<double> kept(data, data + done);
        block.SetSize(done);
        SetAttributes(block, reader.SampleRate());
        std::copy(kept.begin(), kept.end(), block.Data());
    }
    return true;
}
