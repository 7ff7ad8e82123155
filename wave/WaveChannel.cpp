#include "wave/WaveChannel.h"

#include "platform/Text.h"
#include "platform/UserInterface.h"
#include "wave/WaveError.h"
#include "wave/WaveSignal.h"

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
    int channel = WaveSignal::LastChannel.load();
    if (channels <= 1) {
        channel = 0;
    } else {
        if (channel < 0 || channel >= channels)
            channel = 0;
        UserInterface().ChooseChannel(fileName, channels, channel);
        if (channel < 0 || channel >= channels)
            NoSuchChannel(fileName, channel, channels);
    }
    WaveSignal::LastChannel.store(channel);
    return channel;
}
