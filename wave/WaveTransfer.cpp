#include "wave/WaveTransfer.h"

#include "platform/Numbers.h"
#include "platform/RunControl.h"
#include "platform/Text.h"
#include "platform/UserInterface.h"
#include "signal/Block.h"
#include "signal/DataManager.h"
#include "wave/BlockScaling.h"
#include "wave/WaveBlockReader.h"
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

// Opens `fileName` for reading into a block; false, with the window's own
// message after any of the reader's, when it gives nothing usable.
bool OpenWave(const std::string& fileName, WaveReader& reader) {
    if (!reader.Open(fileName) || reader.FrameCount() == 0) {
        Report("Can not load " + fileName);
        return false;
    }
    const uint32_t rate = reader.SampleRate();
    if (rate == 0 || rate > INT_MAX) {
        Report(Format("Can not load %s: the sample rate %u is not usable", fileName.c_str(),
                      static_cast<unsigned>(rate)));
        return false;
    }
    return true;
}

bool ReadBlock(const std::string& fileName, Block& block, TRunControl* control) {
    WaveReader reader;
    if (!OpenWave(fileName, reader))
        return false;
    if (!ReadWaveIntoBlock(reader, block, control)) {
        Report("Can not load " + fileName);
        return false;
    }
    return true;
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

bool ImportWaveFile(const std::string& fileName, Block& block, TRunControl* control) {
    // Read aside, so that a stop leaves the block as it was.
    Block read;
    if (!ReadBlock(fileName, read, control))
        return false;
    block.Swap(read);
    return true;
}

bool LoadWaveFileAs(TDataManager& registry, const std::string& fileName, const std::string& name,
                    TRunControl* control) {
    auto signal = std::make_unique<TBlock>(0, 1.0, "sec");
    if (!ReadBlock(fileName, signal->GetBlock(), control))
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
