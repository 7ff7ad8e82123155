#include "wave/WaveTransfer.h"

#include "platform/Numbers.h"
#include "platform/RunControl.h"
#include "platform/Text.h"
#include "platform/UserInterface.h"
#include "signal/Block.h"
#include "signal/DataManager.h"
#include "wave/BlockScaling.h"
#include "wave/WaveBlockReader.h"
#include "wave/WaveChannel.h"
#include "wave/WaveError.h"
#include "wave/WaveReader.h"
#include "wave/WaveWriter.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <vector>

namespace {

void Report(const std::string& text) {
    UserInterface().ShowMessage(text, kErrorTitle);
}

// Runs `transfer`; false, after its message, when it threw TWaveError.
template <typename Transfer> bool Reported(Transfer transfer) {
    try {
        transfer();
        return true;
    } catch (const TWaveError& e) {
        Report(e.what());
        return false;
    }
}

} // namespace

int BlockSampleRate(const Block& block) {
    const double interval = block.Interval();
    if (!(interval > 0.0))
        return 0;
    const double rate = std::round(1.0 / interval);
    if (!(rate >= 1.0 && rate <= INT_MAX))
        return 0;
    return static_cast<int>(rate);
}

void ReadWaveBlock(const std::string& fileName, Block& block, TRunControl* control) {
    WaveReader reader;
    reader.Open(fileName);
    const int channel = AskChannel(fileName, reader.Channels());
    // Read aside, so that a stop or a failure leaves the block as it was.
    Block read;
    if (!ReadWaveIntoBlock(reader, channel, read, control))
        throw TWaveError("Can not load " + fileName + ": not a single frame could be read",
                         fileName);
    block.Swap(read);
}

WaveFrames ReadWaveFrames(const std::string& fileName, TRunControl* control) {
    WaveReader reader;
    reader.Open(fileName);
    WaveFrames frames;
    frames.channels = reader.Channels();
    frames.rate = reader.SampleRate();
    const size_t width = static_cast<size_t>(frames.channels);
    const int count = reader.FrameCount();
    frames.samples.resize(static_cast<size_t>(count) * width);
    int done = 0;
    const int piece = std::max(1, (1 << 17) / frames.channels);
    while (done < count) {
        PollRun(control, done, count);
        const int got = reader.Read(frames.samples.data() + static_cast<size_t>(done) * width,
                                    std::min(piece, count - done), kAllChannels);
        if (got == 0)
            break;
        done += got;
    }
    if (done == 0)
        throw TWaveError("Can not load " + fileName + ": not a single frame could be read",
                         fileName);
    frames.samples.resize(static_cast<size_t>(done) * width);
    return frames;
}

bool ImportWaveFile(const std::string& fileName, Block& block, TRunControl* control) {
    return Reported([&] { ReadWaveBlock(fileName, block, control); });
}

bool LoadWaveFileAs(TDataManager& registry, const std::string& fileName, const std::string& name,
                    TRunControl* control) {
    auto signal = std::make_unique<TBlock>(0, 1.0, "sec");
    if (!ImportWaveFile(fileName, signal->GetBlock(), control))
        return false;
    registry.AddSignal(signal.release(), name);
    return true;
}

bool LoadWaveFile(TDataManager& registry, const std::string& fileName, std::string* newName,
                  TRunControl* control) {
    const std::string name = registry.MakeUniqueName("data");
    if (!LoadWaveFileAs(registry, fileName, name, control))
        return false;
    if (newName != nullptr)
        *newName = name;
    return true;
}

bool SaveWaveFile(const Block& block, const std::string& fileName, TRunControl* control) {
    if (block.GetSize() == 0) {
        Report("Can not save an empty signal to " + fileName);
        return false;
    }
    const int rate = BlockSampleRate(block);
    if (rate == 0) {
        Report(Format("Can not save to %s: the interval %s gives no sample rate", fileName.c_str(),
                      FormatG(block.Interval()).c_str()));
        return false;
    }
    // An all-zero block is saved as silence; a scale of 0 for any other
    // block means its peak is not finite.
    const double scale = FullScaleFactor(block);
    if (scale == 0.0) {
        const BlockExtremes extremes = block.MinMax(0, -1);
        if (!std::isfinite(extremes.dMax) || !std::isfinite(extremes.dMin)) {
            Report("Can not save to " + fileName + ": the signal holds values that are not finite");
            return false;
        }
    }
    // The samples go to the file piece by piece, scaled as
    // WaveSignal::FromBlock scales them, without a second copy of the signal.
    const int count = block.GetSize();
    std::vector<int16_t> piece(static_cast<size_t>(std::min(kWorkPiece, count)));
    return WriteWaveFile(
        fileName, static_cast<uint32_t>(rate), count,
        [&](int done, int n) {
            ScaleToSamples(block.Data() + done, n, scale, piece.data());
            return piece.data();
        },
        control);
}
