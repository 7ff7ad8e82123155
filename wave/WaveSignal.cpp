#include "wave/WaveSignal.h"

#include "platform/Assert.h"
#include "platform/UserInterface.h"
#include "wave/LittleEndian.h"
#include "wave/ReplacingFile.h"
#include "wave/WaveReader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

using namespace wave_detail;

int WaveSignal::LastChannel = 0;

namespace {

// Samples are written in pieces of this many.
constexpr size_t kChunkFrames = 1 << 16;

const char* const kErrorTitle = "Error";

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
    // The reader takes the data length as a signed 32-bit value.
    if (m_iCount > INT32_MAX / 2) {
        UserInterface().ShowMessage("Too many samples for a wave file: " + fileName, kErrorTitle);
        return false;
    }
    ReplacingFile out(fileName);
    if (!out.IsOpen()) {
        UserInterface().ShowMessage("Can not create " + fileName, kErrorTitle);
        return false;
    }
    const uint16_t blockAlign = m_Format.Channels * (m_Format.BitsPerSample / 8);
    const uint32_t dataBytes = static_cast<uint32_t>(m_iCount) * (m_Format.BitsPerSample / 8);
    unsigned char header[44];
    std::memcpy(header, "RIFF", 4);
    PutU32(header + 4, dataBytes + 36);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    PutU32(header + 16, 16);
    PutU16(header + 20, kWaveFormatPcm);
    PutU16(header + 22, m_Format.Channels);
    PutU32(header + 24, m_Format.SampleRate);
    PutU32(header + 28, blockAlign * m_Format.SampleRate);
    PutU16(header + 32, blockAlign);
    PutU16(header + 34, m_Format.BitsPerSample);
    std::memcpy(header + 36, "data", 4);
    PutU32(header + 40, dataBytes);
    bool ok = out.Write(header, sizeof header);

    std::vector<unsigned char> buf(std::endian::native == std::endian::little ? 0
                                                                              : kChunkFrames * 2);
    for (int done = 0; ok && done < m_iCount;) {
        const int n = static_cast<int>(std::min<size_t>(kChunkFrames, m_iCount - done));
        if constexpr (std::endian::native == std::endian::little) {
            ok = out.Write(m_pSamples.get() + done, static_cast<size_t>(n) * 2);
        } else {
            for (int k = 0; k < n; ++k)
                PutU16(buf.data() + 2 * k, static_cast<uint16_t>(m_pSamples[done + k]));
            ok = out.Write(buf.data(), static_cast<size_t>(n) * 2);
        }
        done += n;
    }
    if (!ok || !out.Commit()) {
        UserInterface().ShowMessage("Can not write " + fileName, kErrorTitle);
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
