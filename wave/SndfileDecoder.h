#pragma once
// Every audio file our own PCM reader does not take goes through
// libsndfile: wave files of other depths and codings (24- and 32-bit
// integers, 32- and 64-bit float, A-law, mu-law, ADPCM, ...), big-endian
// RIFX, RF64 and Wave64, AIFF, FLAC, Ogg Vorbis and Opus, MP3, CAF and the
// rest of what it reads.
#include "wave/WaveDecoder.h"
#include "wave/WaveSource.h"

#include <cstdint>
#include <string>
#include <vector>

struct sf_private_tag;
struct SF_VIRTUAL_IO;

class TSndfileDecoder : public TWaveDecoder {
public:
    // Opens the file of `source` through libsndfile's virtual I/O; the
    // caller keeps the source while the decoder lives. On failure Opened()
    // is false and Reason() says why.
    explicit TSndfileDecoder(const TWaveSource& source);
    ~TSndfileDecoder() override;
    TSndfileDecoder(const TSndfileDecoder&) = delete;
    TSndfileDecoder& operator=(const TSndfileDecoder&) = delete;

    bool Opened() const { return m_pFile != nullptr; }
    const std::string& Reason() const { return m_sReason; }
    int Channels() const { return m_iChannels; }
    int SampleRate() const { return m_iRate; }
    // As the file's header says; may be more than the file holds.
    int64_t Frames() const { return m_lFrames; }
    // What libsndfile found: "FLAC (Free Lossless Audio Codec), Signed 24
    // bit PCM".
    const std::string& Description() const { return m_sDescription; }

    int Decode(double* out, int frames, int channel) override;
    std::string Fault() const override { return m_sFault; }

private:
    static SF_VIRTUAL_IO SourceIo();
    // Reads frames of every channel, noting libsndfile's error when it
    // gives fewer than asked.
    int64_t ReadFrames(double* out, int frames);

    struct Position {
        const TWaveSource* source;
        int64_t offset;
    };
    Position m_Position;
    sf_private_tag* m_pFile = nullptr;
    std::string m_sReason;
    std::string m_sDescription;
    std::string m_sFault;
    int m_iChannels = 0;
    int m_iRate = 0;
    int64_t m_lFrames = 0;
    std::vector<double> m_Buffer;
};
