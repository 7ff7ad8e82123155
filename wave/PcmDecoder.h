#pragma once
// Our own reader of 8- and 16-bit integer PCM wave files, written by hand
// because the program defines how they are read where other readers
// differ: the "fmt " and "data" tags are found by a byte search of the
// first 8000 bytes (so a "data" inside an earlier chunk wins), the RIFF
// header is not required, and a file shorter than its header says gives
// the frames it holds. It also reads them fastest: 16-bit frames go from
// the file straight into the caller's doubles.
#include "wave/WaveDecoder.h"
#include "wave/WaveSource.h"

#include <cstdint>
#include <vector>

class TPcmDecoder : public TWaveDecoder {
public:
    // Reads from `source` (which the caller keeps while the decoder lives)
    // the frames of `channels` samples of `bytesPerSample` (1 or 2) bytes
    // each, from byte `offset` on.
    TPcmDecoder(const TWaveSource& source, long long offset, int channels, int bytesPerSample);
    int Decode(double* out, int frames, int channel) override;

private:
    const TWaveSource& m_Source;
    long long m_lPosition;
    int m_iChannels;
    int m_iSampleBytes;
    std::vector<unsigned char> m_Raw;
};
