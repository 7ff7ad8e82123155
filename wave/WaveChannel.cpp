#include "wave/WaveChannel.h"

#include "platform/Text.h"
#include "platform/UserInterface.h"
#include "wave/WaveError.h"
#include "wave/WaveSignal.h"

#include <algorithm>
#include <optional>

namespace {

[[noreturn]] void NoSuchChannel(const std::string& fileName, int channel, int channels) {
    throw TWaveError(Format("Can not load %s: there is no channel %d among its %d",
                            fileName.c_str(), channel + 1, channels),
                     fileName);
}

} // namespace

int AskChannel(const std::string& fileName, int channels) {
    if (const std::optional<int> named = UserInterface().NamedChannel();
        named && (*named < 0 || *named >= channels))
        NoSuchChannel(fileName, *named, channels);
    // A file of one channel asks nothing; the next question starts again as
    // at program start.
    if (channels <= 1) {
        WaveSignal::LastChannel.store(0);
        return 0;
    }
    // A last choice beyond this file's channels comes in as its last one, so
    // that the channel after it is the first.
    int channel = std::clamp(WaveSignal::LastChannel.load(), 0, channels - 1);
    UserInterface().ChooseChannel(fileName, channels, channel);
    if (channel == kChannelCancelled)
        throw TWaveCancelled("Can not load " + fileName + ": no channel was chosen", fileName);
    if (channel < 0 || channel >= channels)
        NoSuchChannel(fileName, channel, channels);
    WaveSignal::LastChannel.store(channel);
    return channel;
}
