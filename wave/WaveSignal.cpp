#include "wave/WaveSignal.h"

#include "platform/Assert.h"
#include "platform/RunControl.h"
#include "platform/UserInterface.h"
#include "wave/WaveChannel.h"
#include "wave/WaveError.h"
#include "wave/WaveReader.h"
#include "wave/WaveWriter.h"

#include <algorithm>
#include <cmath>
#include <vector>

// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
std::atomic<int> WaveSignal::LastChannel{0};

namespace {

WaveFormat Mono16Format(uint32_t rate) {
    return WaveFormat{kWaveFormatPcm, 1, rate, 2 * rate, 2, 16, 0};
}

// A value on the 16-bit scale as a 16-bit sample: rounded down (deeper
// integers keep their upper 16 bits), clamped to the range; not a number
// becomes 0.
int16_t To16(double value) {
    if (!(value == value))
        return 0;
    return static_cast<int16_t>(std::clamp(std::floor(value), -32768.0, 32767.0));
}

} // namespace

bool WaveSignal::Load(const std::string& fileName) {
    WaveReader reader;
    int channel = 0;
    try {
        reader.Open(fileName);
        channel = AskChannel(fileName, reader.Channels());
    } catch (const TWaveCancelled&) {
        return false;
    } catch (const TWaveError& e) {
        // An empty name is a cancelled dialog: nothing to report.
        if (!fileName.empty())
            UserInterface().ShowMessage(e.what(), kErrorTitle);
        return false;
    }
    // The samples are 16-bit mono now, whatever the file held. They are not
    // zeroed: the count becomes the number of frames really read.
    m_Format = Mono16Format(reader.SampleRate());
    const int frames = reader.FrameCount();
    m_pSamples.reset(new int16_t[static_cast<size_t>(frames)]);
    std::vector<double> piece(static_cast<size_t>(std::min(kWorkPiece, frames)));
    int done = 0;
    for (int got;
         done < frames &&
         (got = reader.Read(piece.data(), std::min(kWorkPiece, frames - done), channel)) > 0;
         done += got)
        std::transform(piece.begin(), piece.begin() + got, m_pSamples.get() + done, To16);
    m_iCount = done;
    return m_iCount > 0;
}

bool WaveSignal::Save(const std::string& fileName) {
    // Every path to here went through SetFormat or Load.
    TONDRA_ASSERT(m_Format.Channels == 1 && m_Format.BitsPerSample == 16);
    std::vector<int32_t> piece;
    try {
        WriteAudioFile(fileName,
                       {WaveContainer::Wav, WaveSampleFormat::Pcm16, m_Format.SampleRate, 1},
                       m_iCount, [&](int done, int n) {
                           piece.assign(m_pSamples.get() + done, m_pSamples.get() + done + n);
                           return WavePiece{piece.data(), nullptr};
                       });
    } catch (const TWaveError& e) {
        UserInterface().ShowMessage(e.what(), kErrorTitle);
        return false;
    }
    return true;
}

void WaveSignal::Allocate(int count) {
    TONDRA_ASSERT(count >= 0);
    m_pSamples.reset(count > 0 ? new int16_t[static_cast<size_t>(count)]() : nullptr);
    m_iCount = count;
}

void WaveSignal::SetFormat(int sampleRate) {
    m_Format = Mono16Format(sampleRate == 0 ? 44100u : static_cast<uint32_t>(sampleRate));
}

int16_t WaveSignal::Sample(int i) const {
    TONDRA_ASSERT(i >= 0 && i < m_iCount);
    return m_pSamples[i];
}
