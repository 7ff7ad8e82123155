#pragma once
// Reading the samples of one wave file as 16-bit mono, piece by piece.
//
// Open reads and checks the header as WaveSignal::Load does, with the same
// channel question and message boxes; Read then decodes the frames in file
// order into 16 bits (8-bit, 16-bit, 24- and 32-bit integer and 32-bit float
// layouts, one channel of a stereo file). Integer PCM (tag 1) and IEEE float
// (tag 3) are read, also as the subformat of the extensible format (tag
// 0xFFFE); every other coding is refused. FrameCount() is what the file
// really holds and never more than its header declares: nothing is
// allocated by what a header says.
#include "platform/CFile.h"
#include "wave/WaveFormat.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class WaveReader {
public:
    WaveReader() = default;
    WaveReader(const WaveReader&) = delete;
    WaveReader& operator=(const WaveReader&) = delete;

    // False, after the box "Can not load " + file name (none for an empty
    // name), "Strange kind of data!" (a layout we cannot read) or "Strange
    // kind of data! Format tag 0xNNNN" (a coding we do not read), when the
    // file cannot be used. True
    // may still come with no frames: a declared length below one frame, or
    // no whole frame in the file.
    bool Open(const std::string& fileName);
    // The file's sample rate, as stored.
    uint32_t SampleRate() const { return m_Format.SampleRate; }
    int FrameCount() const { return m_iFrames; }
    // Decodes up to `count` of the next frames into `out`; returns how many.
    // Fewer than asked before FrameCount() is reached means the file could
    // not be read any further.
    int Read(int16_t* out, int count);

private:
    CFile m_File;
    WaveFormat m_Format{};
    int m_iChannel = 0;
    int m_iFrames = 0;
    int m_iFramesRead = 0;
    std::vector<unsigned char> m_Buffer;
};
