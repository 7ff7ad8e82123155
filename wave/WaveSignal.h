#pragma once
// Wave objects: a run of signed 16-bit mono samples with the PCM format that
// describes them. They read one channel of any audio file WaveReader reads
// (deeper samples rounded down to 16 bits and clamped), write 16-bit mono
// PCM files, and turn a block into 16-bit samples scaled to full range;
// the sound back end plays them.
//
// Failures are reported to the user through UserInterface() message boxes
// and never thrown. After SetFormat or Load the format always describes what
// Samples() holds: PCM, one channel, 16 bits, GetSampleRate() samples per
// second. A sound back end can play Samples()[0, GetCount()) with Format().
#include "wave/WaveFormat.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class Block;

// A signal that lives in a file.
class TSignalBase {
public:
    virtual ~TSignalBase() = default;
    // Both return true on success and report their failures themselves.
    virtual bool Load(const std::string& fileName) = 0;
    virtual bool Save(const std::string& fileName) = 0;
};

class WaveSignal : public TSignalBase {
public:
    // The channel taken from the last file of several channels (0 left, 1
    // right, ...). Shared by all wave objects; a mono load sets it to 0.
    // Atomic: sessions on several threads may read wave files at once.
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
    static std::atomic<int> LastChannel;

    WaveSignal() = default;
    WaveSignal(const WaveSignal&) = delete;
    WaveSignal& operator=(const WaveSignal&) = delete;

    // Replaces samples and format from the file (see WaveReader); files of
    // several channels ask AskChannel. Only the frames the file really holds
    // are read, however long the header says the data is. When the file
    // cannot be read its "Can not load NAME: why" is shown (none for an
    // empty name, a cancelled dialog, or a cancelled channel question) and
    // the old samples stay. True when at least one sample was read.
    bool Load(const std::string& fileName) override;
    // Writes a 44-byte header and the samples as 16-bit mono PCM. The file is
    // written beside the target under a temporary name and renamed over it
    // only when complete, so a failed save leaves an existing file intact.
    bool Save(const std::string& fileName) override;
    // `count` (>= 0) zeroed samples in place of the old ones.
    virtual void Allocate(int count);
    // PCM, one channel, 16 bits at `sampleRate` (0 means 44100).
    void SetFormat(int sampleRate);
    // SetFormat(sampleRate), then sample i = block[i mod size] scaled so that
    // the block's largest magnitude (over its default range) becomes 32767,
    // truncated toward zero. False, with the samples left as they are, when
    // the block is empty or that magnitude is 0 or not finite.
    bool FromBlock(const Block& block, int sampleRate);

    int GetCount() const { return m_iCount; }
    int GetSampleRate() const { return static_cast<int>(m_Format.SampleRate); }
    // Sample i for 0 <= i < GetCount().
    int16_t Sample(int i) const;
    const int16_t* Samples() const { return m_pSamples.get(); }
    const WaveFormat& Format() const { return m_Format; }

private:
    std::unique_ptr<int16_t[]> m_pSamples;
    int m_iCount = 0;
    WaveFormat m_Format{};
};
