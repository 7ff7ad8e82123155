#include "wave/WaveWriter.h"

#include "platform/Assert.h"
#include "platform/RunControl.h"
#include "platform/UserInterface.h"
#include "wave/LittleEndian.h"
#include "wave/WaveFormat.h"

#include <algorithm>
#include <bit>
#include <cstring>

using namespace wave_detail;

WaveWriter::WaveWriter(const std::string& fileName, uint32_t rate, int count, TRunControl* control)
    : m_sFileName(fileName), m_File(fileName, control), m_iCount(count), m_bOk(m_File.IsOpen()) {
    TONDRA_ASSERT(count >= 0 && count <= kMaxSamples);
    if (!m_bOk) {
        UserInterface().ShowMessage("Can not create " + fileName + ": " + m_File.Reason(),
                                    kErrorTitle);
        return;
    }
    const uint32_t dataBytes = 2 * static_cast<uint32_t>(count);
    unsigned char header[44];
    std::memcpy(header, "RIFF", 4);
    PutU32(header + 4, dataBytes + 36);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    PutU32(header + 16, 16);
    PutU16(header + 20, kWaveFormatPcm);
    PutU16(header + 22, 1);
    PutU32(header + 24, rate);
    PutU32(header + 28, 2 * rate);
    PutU16(header + 32, 2);
    PutU16(header + 34, 16);
    std::memcpy(header + 36, "data", 4);
    PutU32(header + 40, dataBytes);
    m_bOk = m_File.Write(header, sizeof header);
}

bool WaveWriter::Write(const int16_t* samples, int n) {
    TONDRA_ASSERT(n >= 0 && n <= m_iCount - m_iWritten);
    if (!m_bOk)
        return false;
    m_iWritten += n;
    if constexpr (std::endian::native == std::endian::little) {
        m_bOk = m_File.Write(samples, 2 * static_cast<size_t>(n));
    } else {
        m_Bytes.resize(2 * static_cast<size_t>(n));
        for (int k = 0; k < n; ++k)
            PutU16(m_Bytes.data() + 2 * k, static_cast<uint16_t>(samples[k]));
        m_bOk = m_File.Write(m_Bytes.data(), m_Bytes.size());
    }
    return m_bOk;
}

bool WaveWriter::Finish() {
    if (!IsOpen())
        return false;
    TONDRA_ASSERT(!m_bOk || m_iWritten == m_iCount);
    if (!m_bOk || !m_File.Commit()) {
        UserInterface().ShowMessage("Can not write " + m_sFileName + ": " + m_File.Reason(),
                                    kErrorTitle);
        return false;
    }
    return true;
}

bool WriteWaveFile(const std::string& fileName, uint32_t rate, int count,
                   const std::function<const int16_t*(int done, int n)>& piece,
                   TRunControl* control) {
    if (count > WaveWriter::kMaxSamples) {
        UserInterface().ShowMessage("Too many samples for a wave file: " + fileName, kErrorTitle);
        return false;
    }
    WaveWriter out(fileName, rate, count, control);
    // A stop leaves the writer unfinished, which removes its temporary file.
    for (int done = 0; out.IsOpen() && done < count;) {
        PollRun(control, done, count);
        const int n = std::min(kWorkPiece, count - done);
        if (!out.Write(piece(done, n), n))
            break;
        done += n;
    }
    return out.Finish();
}
