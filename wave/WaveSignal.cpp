#include "wave/WaveSignal.h"

#include "platform/Assert.h"
#include "platform/UserInterface.h"
#include "wave/LittleEndian.h"
#include "wave/ReplacingFile.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace wave_detail;

int WaveSignal::LastChannel = 0;

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Frames are read and written in pieces of this many.
constexpr size_t kChunkFrames = 1 << 16;

const char* const kErrorTitle = "Error";

WaveFormat Mono16Format(uint32_t rate) {
    return WaveFormat{kWaveFormatPcm, 1, rate, 2 * rate, 2, 16, 0};
}

// Float samples in -1 .. 1 become 16 bits at the scale of the integer
// layouts (1.0 is 32768), rounded and clamped; not-a-number becomes 0.
int16_t FloatTo16(float value) {
    const double scaled = static_cast<double>(value) * 32768.0;
    if (!(scaled >= -32768.0))
        return std::isnan(scaled) ? 0 : INT16_MIN;
    if (scaled >= 32767.0)
        return INT16_MAX;
    return static_cast<int16_t>(std::lround(scaled));
}

// Decodes the chosen sample of one frame into 16 bits.
template <typename Decode>
int ReadFrames(std::FILE* f, int16_t* out, int count, size_t frameBytes, Decode decode) {
    std::vector<unsigned char> buf(kChunkFrames * frameBytes);
    int done = 0;
    while (done < count) {
        const size_t want = std::min(kChunkFrames, static_cast<size_t>(count - done));
        const size_t got = std::fread(buf.data(), frameBytes, want, f);
        for (size_t k = 0; k < got; ++k)
            out[done + static_cast<int>(k)] = decode(buf.data() + k * frameBytes);
        done += static_cast<int>(got);
        if (got < want)
            break;
    }
    return done;
}

// 16-bit mono is the file's own layout: read it straight into the samples.
int ReadMono16(std::FILE* f, int16_t* out, int count) {
    const size_t got = std::fread(out, sizeof(int16_t), static_cast<size_t>(count), f);
    if constexpr (std::endian::native != std::endian::little) {
        for (size_t k = 0; k < got; ++k)
            out[k] = GetI16(reinterpret_cast<const unsigned char*>(out + k));
    }
    return static_cast<int>(got);
}

// Reads up to `count` frames of `format` from the current position; returns
// how many were read.
int ReadSamples(std::FILE* f, const WaveFormat& format, int channel, int16_t* out, int count) {
    const size_t sampleBytes = format.BitsPerSample / 8;
    const size_t frameBytes = format.Channels * sampleBytes;
    switch (sampleBytes) {
    case 1:
        return ReadFrames(f, out, count, frameBytes, [channel](const unsigned char* p) {
            return static_cast<int16_t>((p[channel] - 128) * 256);
        });
    case 2:
        if (frameBytes == 2)
            return ReadMono16(f, out, count);
        return ReadFrames(f, out, count, frameBytes,
                          [channel](const unsigned char* p) { return GetI16(p + 2 * channel); });
    case 3: // the most significant 16 bits of a 24-bit sample
        return ReadFrames(f, out, count, frameBytes,
                          [](const unsigned char* p) { return GetI16(p + 1); });
    default: // 4 bytes: 32-bit float, or the most significant 16 bits of 32
        if (format.FormatTag == kWaveFormatFloat)
            return ReadFrames(f, out, count, frameBytes, [](const unsigned char* p) {
                return FloatTo16(std::bit_cast<float>(GetU32(p)));
            });
        return ReadFrames(f, out, count, frameBytes,
                          [](const unsigned char* p) { return GetI16(p + 2); });
    }
}

// Number of whole frames between `offset` and the end of the file.
long long FramesInFile(std::FILE* f, long long offset, size_t frameBytes) {
    if (fseeko(f, 0, SEEK_END) != 0)
        return 0;
    const long long size = ftello(f);
    if (size <= offset)
        return 0;
    return (size - offset) / static_cast<long long>(frameBytes);
}

} // namespace

bool WaveSignal::Load(const std::string& fileName) {
    WaveFormat fmt;
    int dataOffset = 0;
    const int length = ReadWaveHeader(fileName, fmt, dataOffset);
    if (length == 0) {
        if (!fileName.empty())
            UserInterface().ShowMessage("Can not load " + fileName, kErrorTitle);
        return false;
    }
    if (fmt.Channels == 2)
        UserInterface().ChooseChannel(fileName, LastChannel);
    else
        LastChannel = 0;
    const int channel = LastChannel == 1 ? 1 : 0;

    const int sampleBytes = fmt.BitsPerSample / 8;
    const int frameBytes = fmt.Channels * sampleBytes;
    if (frameBytes < 1 || frameBytes > 4) {
        UserInterface().ShowMessage("Strange kind of data!", kErrorTitle);
        return false;
    }
    // The samples are 16-bit mono now, whatever the file held.
    m_Format = Mono16Format(fmt.SampleRate);

    m_pSamples.reset();
    m_iCount = 0;
    if (length < frameBytes)
        return false;
    FilePtr file(std::fopen(fileName.c_str(), "rb"));
    if (!file)
        return false;
    // The count comes from what the file holds, never from the declared
    // length alone: a forged header must not make us allocate.
    const long long frames =
        std::min<long long>(length / frameBytes, FramesInFile(file.get(), dataOffset, frameBytes));
    if (frames <= 0 || fseeko(file.get(), dataOffset, SEEK_SET) != 0)
        return false;
    // Not zeroed: the count becomes the number of frames really read.
    m_pSamples.reset(new int16_t[static_cast<size_t>(frames)]);
    m_iCount = ReadSamples(file.get(), fmt, channel, m_pSamples.get(), static_cast<int>(frames));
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
