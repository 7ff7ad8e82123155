#pragma once
// Writing a 16-bit mono PCM wave file piece by piece: the 44-byte header for
// a known number of samples, then the samples in order. A file is replaced
// only when Finish succeeds (see FileWriter). Failures are reported with the
// boxes "Can not create " + file name and "Can not write " + file name,
// each followed by ": " and the system's reason.
#include "platform/FileWriter.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TRunControl;

class WaveWriter {
public:
    // Most samples a file may hold: the reader takes the data length as a
    // signed 32-bit value.
    static constexpr int kMaxSamples = INT32_MAX / 2;

    // Starts the file with the header for `count` (0 .. kMaxSamples) samples
    // at `rate` samples per second. With a run control, a stop requested
    // before the file is complete, also while it is synced, throws
    // RunStopped and leaves the target as it was (see FileWriter).
    WaveWriter(const std::string& fileName, uint32_t rate, int count,
               TRunControl* control = nullptr);
    WaveWriter(const WaveWriter&) = delete;
    WaveWriter& operator=(const WaveWriter&) = delete;

    // False, after "Can not create ", when the file could not be started.
    bool IsOpen() const { return m_File.IsOpen(); }
    // Appends samples; false once a write failed (reported by Finish).
    bool Write(const int16_t* samples, int n);
    // True when all `count` samples were written and the target replaced.
    bool Finish();

private:
    std::string m_sFileName;
    FileWriter m_File;
    int m_iCount;
    int m_iWritten = 0;
    bool m_bOk;
    std::vector<unsigned char> m_Bytes;
};

// Writes a file of `count` samples at `rate` in pieces of at most kWorkPiece
// samples: `piece(done, n)` gives samples done .. done + n - 1, valid until
// the next call. `control` is polled before each piece; a stop leaves the
// old file as it was. More than WaveWriter::kMaxSamples samples are refused
// with the box "Too many samples for a wave file: " + file name. True when
// the file was replaced.
bool WriteWaveFile(const std::string& fileName, uint32_t rate, int count,
                   const std::function<const int16_t*(int done, int n)>& piece,
                   TRunControl* control = nullptr);
