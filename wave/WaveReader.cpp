#include "wave/WaveReader.h"

#include "platform/RunControl.h"
#include "platform/Text.h"
#include "platform/UserInterface.h"
#include "wave/LittleEndian.h"
#include "wave/WaveSignal.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>

using namespace wave_detail;

namespace {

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

// Reads up to `count` frames of `frameBytes` through `buf` and decodes the
// chosen sample of each into 16 bits.
template <typename Decode>
int ReadFrames(std::FILE* f, int16_t* out, int count, size_t frameBytes,
               std::vector<unsigned char>& buf, Decode decode) {
    buf.resize(kWorkPiece * frameBytes);
    int done = 0;
    while (done < count) {
        const size_t want = static_cast<size_t>(std::min(kWorkPiece, count - done));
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
int ReadSamples(std::FILE* f, const WaveFormat& format, int channel, int16_t* out, int count,
                std::vector<unsigned char>& buf) {
    const size_t sampleBytes = format.BitsPerSample / 8;
    const size_t frameBytes = format.Channels * sampleBytes;
    switch (sampleBytes) {
    case 1:
        return ReadFrames(f, out, count, frameBytes, buf, [channel](const unsigned char* p) {
            return static_cast<int16_t>((p[channel] - 128) * 256);
        });
    case 2:
        if (frameBytes == 2)
            return ReadMono16(f, out, count);
        return ReadFrames(f, out, count, frameBytes, buf,
                          [channel](const unsigned char* p) { return GetI16(p + 2 * channel); });
    case 3: // the most significant 16 bits of a 24-bit sample
        return ReadFrames(f, out, count, frameBytes, buf,
                          [](const unsigned char* p) { return GetI16(p + 1); });
    default: // 4 bytes: 32-bit float, or the most significant 16 bits of 32
        if (format.FormatTag == kWaveFormatFloat)
            return ReadFrames(f, out, count, frameBytes, buf, [](const unsigned char* p) {
                return FloatTo16(std::bit_cast<float>(GetU32(p)));
            });
        return ReadFrames(f, out, count, frameBytes, buf,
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

bool WaveReader::Open(const std::string& fileName) {
    WaveFormat fmt;
    int dataOffset = 0;
    uint16_t coding = 0;
    const int length = ReadWaveHeader(fileName, fmt, dataOffset, &coding);
    if (length == 0) {
        if (!fileName.empty())
            UserInterface().ShowMessage("Can not load " + fileName, kErrorTitle);
        return false;
    }
    // Compressed codings (A-law, mu-law, ADPCM, ...) would read as noise.
    if (coding != kWaveFormatPcm && coding != kWaveFormatFloat) {
        UserInterface().ShowMessage(Format("Strange kind of data! Format tag 0x%04X", coding),
                                    kErrorTitle);
        return false;
    }
    int lastChannel = WaveSignal::LastChannel.load();
    if (fmt.Channels == 2)
        UserInterface().ChooseChannel(fileName, lastChannel);
    else
        lastChannel = 0;
    WaveSignal::LastChannel.store(lastChannel);

    const int sampleBytes = fmt.BitsPerSample / 8;
    const int frameBytes = fmt.Channels * sampleBytes;
    if (frameBytes < 1 || frameBytes > 4 ||
        (coding == kWaveFormatFloat && fmt.BitsPerSample != 32)) {
        UserInterface().ShowMessage("Strange kind of data!", kErrorTitle);
        return false;
    }
    m_Format = fmt;
    m_Format.FormatTag = coding;
    m_iChannel = lastChannel == 1 ? 1 : 0;
    m_iFrames = 0;
    m_iFramesRead = 0;
    if (length < frameBytes)
        return true;
    m_File.reset(std::fopen(fileName.c_str(), "rb"));
    if (!m_File)
        return true;
    // Frames are read in large pieces: no stream buffer in between, and
    // nothing read ahead before the first piece is asked for.
    std::setvbuf(m_File.get(), nullptr, _IONBF, 0);
    // The count comes from what the file holds, never from the declared
    // length alone: a forged header must not make us allocate.
    const long long frames = std::min<long long>(
        length / frameBytes, FramesInFile(m_File.get(), dataOffset, frameBytes));
    if (frames > 0 && fseeko(m_File.get(), dataOffset, SEEK_SET) == 0)
        m_iFrames = static_cast<int>(frames);
    return true;
}

int WaveReader::Read(int16_t* out, int count) {
    count = std::min(count, m_iFrames - m_iFramesRead);
    if (count <= 0)
        return 0;
    const int got = ReadSamples(m_File.get(), m_Format, m_iChannel, out, count, m_Buffer);
    m_iFramesRead += got;
    return got;
}
