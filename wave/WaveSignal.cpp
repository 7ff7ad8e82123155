#include "wave/WaveSignal.h"

#include "platform/Assert.h"
#include "platform/UserInterface.h"
#include "wave/WaveReader.h"
#include "wave/WaveWriter.h"

#include <algorithm>

// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
std::atomic<int> WaveSignal::LastChannel{0};

namespace {

WaveFormat Mono16Format(uint32_t rate) {
    return WaveFormat{kWaveFormatPcm, 1, rate, 2 * rate, 2, 16, 0};
}

} // namespace

bool WaveSignal::Load(const std::string& fileName) {
    WaveReader reader;
    if (!reader.Open(fileName))
        return false;
    // The samples are 16-bit mono now, whatever the file held. They are not
    // zeroed: the count becomes the number of frames really read.
    m_Format = Mono16Format(reader.SampleRate());
    const int frames = reader.FrameCount();
    m_pSamples.reset(frames > 0 ? new int16_t[static_cast<size_t>(frames)] : nullptr);
    m_iCount = frames > 0 ? reader.Read(m_pSamples.get(), frames) : 0;
    return m_iCount > 0;
}

bool WaveSignal::Save(const std::string& fileName) {
    // Every path to here went through SetFormat or Load.
    TONDRA_ASSERT(m_Format.Channels == 1 && m_Format.BitsPerSample == 16);
    return WriteWaveFile(fileName, m_Format.SampleRate, m_iCount,
                         [this](int done, int) { return m_pSamples.get() + done; });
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
