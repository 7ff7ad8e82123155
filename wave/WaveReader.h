#pragma once
// Opening one audio file for reading, without any user interface: Open
// parses the header, decides who decodes the file and refuses, with the
// reason, what cannot be decoded exactly; Read then decodes frames in file
// order, one channel or all of them, as doubles on the 16-bit scale
// (WaveDecoder.h). The channel question is the caller's (WaveChannel.h).
//
// Who reads what: our own reader (PcmDecoder.h) takes integer PCM of
// exactly 8 or 16 bits per sample, also as the subformat of the extensible
// format, found by the tag search of ReadWaveHeader in any file that is not
// another known container; libsndfile (SndfileDecoder.h) takes everything
// else. A wave file whose header we can read is checked before libsndfile
// sees it: a frame size that does not fit its samples, or a header that
// libsndfile reads otherwise, is refused.
//
// FrameCount() never comes from a declared length alone: for our reader it
// is bounded by what the file holds; a compressed file whose header claims
// more frames than its size can plausibly hold, or does not say, is
// counted by decoding it once. Nothing is allocated by what a header says.
#include "wave/WaveDecoder.h"
#include "wave/WaveSource.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class TRunControl;

class WaveReader {
public:
    WaveReader() = default;
    ~WaveReader();
    WaveReader(const WaveReader&) = delete;
    WaveReader& operator=(const WaveReader&) = delete;

    // Opens `fileName`; throws TWaveError ("Can not load NAME: why") when it
    // cannot be read: a system failure (with its errno), an empty file, a
    // format or layout that cannot be decoded, a sample rate of 0 or a file
    // without a single frame. A stream (a FIFO) is read to its end first
    // (WaveSource.h), polling `control`: a stop throws RunStopped.
    void Open(const std::string& fileName, TRunControl* control = nullptr);
    // Open for the `size` bytes of a file at `data`, called `name` in
    // messages; the caller keeps them while the reader lives.
    void OpenBytes(const unsigned char* data, size_t size, const std::string& name);
    // Open for the regular file open on `descriptor` from byte `start` on,
    // read through a copy of the descriptor; `name` names it in messages.
    void OpenDescriptor(int descriptor, long long start, const std::string& name);

    const std::string& FileName() const { return m_sFileName; }
    int Channels() const { return m_iChannels; }
    uint32_t SampleRate() const { return m_iRate; }
    // The frames to expect (>= 1); the file may hold fewer when it shrank or
    // lies about its length.
    int FrameCount() const { return m_iFrames; }
    // "8-bit PCM wave" or "16-bit PCM wave" for our reader, libsndfile's
    // own description otherwise.
    const std::string& Description() const { return m_sDescription; }
    // True when libsndfile decodes the file.
    bool ThroughLibrary() const { return m_bLibrary; }

    // Decodes up to `count` of the next frames into `out` (see
    // TWaveDecoder::Decode; `channel` < Channels() or kAllChannels); returns
    // how many. Fewer than asked before FrameCount() is reached means the
    // file holds no more.
    int Read(double* out, int count, int channel);
    // Once reading stopped (Read gave fewer than asked, or FrameCount()
    // frames were read): the note for a file that libsndfile could not
    // decode to its end, because it ends early or is damaged ("x.flac is
    // damaged: reading stopped at frame 438272 of 2646000 (flac decoder lost
    // sync); the frames before it are loaded"); empty for a whole file. Our
    // own reader takes a short file as it is.
    std::string DamageNote() const;

private:
    void Parse();
    void OpenOurs(long long dataOffset, uint32_t declaredBytes, int sampleBytes);
    // `found`: what the file seemed to be, for the message when libsndfile
    // cannot open it.
    void OpenLibrary(long long fileBytes, const std::string& found);
    long long CountByDecoding();
    [[noreturn]] void Fail(const std::string& why, int systemError = 0) const;

    std::string m_sFileName;
    TWaveSource m_Source;
    std::unique_ptr<TWaveDecoder> m_pDecoder;
    int m_iChannels = 0;
    uint32_t m_iRate = 0;
    int m_iFrames = 0;
    int m_iFramesRead = 0;
    std::string m_sDescription;
    bool m_bLibrary = false;
};
