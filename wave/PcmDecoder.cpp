#include "wave/PcmDecoder.h"

#include "platform/RunControl.h"
#include "platform/ThreadPool.h"
#include "wave/LittleEndian.h"

#include <algorithm>

using namespace wave_detail;

namespace {

// Frames converted by one thread at a time: 2 MiB of doubles, one huge page
// of the block, so that no two threads fault in the same page.
constexpr int kConvertPiece = 1 << 18;

// Converts `frames` frames of `raw` into `out` by `decode(frame, k)`, which
// gives sample k of a frame; k = -1 writes every sample of the frame.
template <typename Sample>
void Convert(const unsigned char* raw, int frames, int channels, int sampleBytes, int channel,
             double* out, Sample sample) {
    const int frameBytes = channels * sampleBytes;
    // Converted on the pool's threads, which also share the first touch (and
    // so the zeroing) of the block's fresh pages.
    ParallelFor(frames, kConvertPiece, nullptr, [&](std::int64_t begin, std::int64_t end) {
        if (channel == kAllChannels) {
            for (std::int64_t k = begin * channels; k < end * channels; ++k)
                out[k] = sample(raw + k * sampleBytes);
        } else {
            const unsigned char* p = raw + channel * sampleBytes;
            for (std::int64_t k = begin; k < end; ++k)
                out[k] = sample(p + k * frameBytes);
        }
    });
}

} // namespace

TPcmDecoder::TPcmDecoder(const TWaveSource& source, long long offset, int channels,
                         int bytesPerSample)
    : m_Source(source), m_lPosition(offset), m_iChannels(channels), m_iSampleBytes(bytesPerSample) {
}

int TPcmDecoder::Decode(double* out, int frames, int channel) {
    const size_t frameBytes = static_cast<size_t>(m_iChannels) * m_iSampleBytes;
    m_Raw.resize(static_cast<size_t>(frames) * frameBytes);
    const size_t got = static_cast<size_t>(
        std::max(0LL, m_Source.ReadAt(m_lPosition, m_Raw.data(), m_Raw.size())));
    const int whole = static_cast<int>(got / frameBytes);
    m_lPosition += static_cast<long long>(whole * frameBytes);
    if (m_iSampleBytes == 1)
        Convert(m_Raw.data(), whole, m_iChannels, 1, channel, out,
                [](const unsigned char* p) { return (p[0] - 128) * 256.0; });
    else
        Convert(m_Raw.data(), whole, m_iChannels, 2, channel, out,
                [](const unsigned char* p) { return static_cast<double>(GetI16(p)); });
    return whole;
}
