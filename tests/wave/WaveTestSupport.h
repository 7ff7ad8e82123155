#pragma once
// Shared pieces of the wave tests: a fixture with a test's own folder and
// a recording user interface, and a builder for wave files byte by byte.
#include "tests/support/RecordingUserInterface.h"
#include "tests/support/TestFolder.h"
#include "wave/WaveSignal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class WaveTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A path inside the test's folder.
    std::string TempPath(const std::string& name) const {
        return (m_Folder.Path() / name).string();
    }
    // Writes `bytes` to a new file in the test's folder; returns its path.
    std::string WriteFile(const std::string& name, const std::string& bytes) const;
    // A checked-in fixture of tests/wave/data.
    static std::string Fixture(const std::string& name);
    // The names of the files in the test's folder.
    std::vector<std::string> FolderContents() const;

    TRecordingUserInterface ui;

private:
    TTestFolder m_Folder{"wave"};
};

std::vector<int16_t> SamplesOf(const WaveSignal& wave);
// What `sox -D FILE -t s16 - [remix N]` decodes, for an oracle that this
// project did not write. `channel` 0 decodes all channels as they are.
std::vector<int16_t> SoxDecode(const std::string& path, int channel = 0);

// Wave files byte by byte.
std::string Le16(uint16_t v);
std::string Le32(uint32_t v);
std::string Samples16(const std::vector<int16_t>& samples);
std::string Chunk(const std::string& id, const std::string& payload);
// A 16-byte format chunk with the block align and byte rate of the layout.
std::string FmtChunk(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits);
// "RIFF", the length of what follows, "WAVE", then `chunks`.
std::string Riff(const std::string& chunks);
// A plain PCM file: a 16-byte format chunk, then a data chunk around `data`.
std::string PcmFile(uint16_t channels, uint32_t rate, uint16_t bits, const std::string& data);
// A data chunk whose length field says `declared` whatever `data` holds.
std::string DataChunk(int32_t declared, const std::string& data);
