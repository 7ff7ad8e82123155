#include "wave/WaveBlockReader.h"

#include "platform/Assert.h"
#include "platform/RunControl.h"
#include "platform/ThreadPool.h"
#include "signal/Block.h"

#include <algorithm>
#include <new>
#include <vector>

namespace {

// Frames read from the file at a time: a piece of 2^18 frames for each of
// the pool's threads (up to 16) that convert them, one piece of polling
// work with a single thread, and no more than 16 MiB of raw frames (of up
// to 2 bytes a sample); no more than 1 MiB of samples for the library's
// decoders, which fill a buffer of every channel first.
int ReadPiece(const WaveReader& reader) {
    if (reader.ThroughLibrary())
        return std::max(1, (1 << 17) / reader.Channels());
    const int threads = std::min(ThreadCount(), 16);
    const int piece = threads == 1 ? kWorkPiece : (1 << 18) * threads;
    return std::max(1, std::min(piece, (8 << 20) / reader.Channels()));
}

void SetAttributes(Block& block, uint32_t rate) {
    block.SetUnit("sec");
    block.Interval() = 1.0 / rate;
}

} // namespace

bool ReadWaveIntoBlock(WaveReader& reader, int channel, Block& block, TRunControl* control) {
    TONDRA_ASSERT(reader.SampleRate() > 0 && channel >= 0 && channel < reader.Channels());
    const int frames = reader.FrameCount();
    const int readPiece = ReadPiece(reader);
    // The first piece is read before the block is touched.
    std::vector<double> first(static_cast<size_t>(std::min(readPiece, frames)));
    int done = reader.Read(first.data(), static_cast<int>(first.size()), channel);
    if (done == 0)
        return false;
    // Room for the frames the file says it holds, as untouched zero pages;
    // when they do not fit (a damaged file may claim far more than it holds),
    // room that grows with the frames that really come.
    try {
        block.SetSize(frames);
    } catch (const std::bad_alloc&) {
        block.SetSize(done);
    }
    SetAttributes(block, reader.SampleRate());
    std::copy(first.begin(), first.begin() + done, block.Data());
    first = {};
    while (done < frames) {
        PollRun(control, done, frames);
        if (done == block.GetSize())
            block.Resize(static_cast<int>(std::min<long long>(
                frames, static_cast<long long>(done) + std::max(done / 2, readPiece))));
        const int got =
            reader.Read(block.Data() + done, std::min(readPiece, block.GetSize() - done), channel);
        if (got == 0)
            break;
        done += got;
    }
    // What the file did not hold goes back.
    block.Resize(done);
    return true;
}
