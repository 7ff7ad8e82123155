/*
 * Gives the wave tests their fixture and the means to build and decode wave files independently of
 * the code under test. The builders nest: Le16 and Le32 encode numbers, the chunk functions put
 * tags and lengths around them, and Riff closes the whole file. SamplesOf and SoxDecode return the
 * same type, so a test can compare the project's decoding directly with that of sox.
 */
#include "WaveTestSupport.h"

#include <algorithm>
#include <cstdio>

namespace fs = std::filesystem;

void WaveTest::SetUp() {
    SetUserInterface(&ui);
    // This static member outlives a test, so it is reset for the next one.
    WaveSignal::LastChannel = 0;
}

// `ui` dies with the fixture, so its address must not stay registered.
void WaveTest::TearDown() {
    SetUserInterface(nullptr);
}

std::string WaveTest::WriteFile(const std::string& name, const std::string& bytes) const {
    // The free function below needs its `::`, as the plain name would find this member and recurse
    // without end.
    std::string path = TempPath(name);
    ::WriteFile(path, bytes);
    return path;
}

std::string WaveTest::Fixture(const std::string& name) {
    return std::string(TONDRA_TEST_DATA) + "/data/" + name;
}

std::vector<std::string> WaveTest::FolderContents() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(m_Folder.Path()))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no defined order; sorting lets tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<int16_t> SamplesOf(const WaveSignal& wave) {
    std::vector<int16_t> samples;
    for (int i = 0; i < wave.GetCount(); ++i)
        samples.push_back(wave.Sample(i));
    return samples;
}

// Needs sox on the PATH and a path without single quotes, as it is quoted for the shell. Channels
// count from 1.
std::vector<int16_t> SoxDecode(const std::string& path, int channel) {
    std::string command = "sox -D '" + path + "' -t s16 -";
    if (channel > 0)
        command += " remix " + std::to_string(channel);
    std::FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr) << command;
    std::vector<int16_t> samples;
    // EXPECT_NE does not stop the function, so a null pipe must be caught here.
    if (pipe == nullptr)
        return samples;
    unsigned char frame[2];
    while (std::fread(frame, 1, 2, pipe) == 2)
        samples.push_back(static_cast<int16_t>(frame[0] | (frame[1] << 8)));
    EXPECT_EQ(pclose(pipe), 0) << command;
    return samples;
}

std::string Le16(uint16_t v) {
    return {static_cast<char>(v & 0xff), static_cast<char>(v >> 8)};
}

std::string Le32(uint32_t v) {
    return Le16(static_cast<uint16_t>(v)) + Le16(static_cast<uint16_t>(v >> 16));
}

std::string Samples16(const std::vector<int16_t>& samples) {
    std::string bytes;
    for (int16_t s : samples)
        bytes += Le16(static_cast<uint16_t>(s));
    return bytes;
}

// Adds no padding byte after an odd payload.
std::string Chunk(const std::string& id, const std::string& payload) {
    return id + Le32(static_cast<uint32_t>(payload.size())) + payload;
}

std::string FmtChunk(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
    // Two channels of 16 bits give 2 * 2 = 4 bytes a frame.
    const uint16_t align = static_cast<uint16_t>(channels * (bits / 8));
    return Chunk("fmt ", Le16(tag) + Le16(channels) + Le32(rate) + Le32(rate * align) +
                             Le16(align) + Le16(bits));
}

std::string Riff(const std::string& chunks) {
    // The 4 counts the "WAVE" tag.
    return "RIFF" + Le32(static_cast<uint32_t>(chunks.size() + 4)) + "WAVE" + chunks;
}

std::string DataChunk(int32_t declared, const std::string& data) {
    // A negative length wraps: -1 is written as ff ff ff ff.
    return "data" + Le32(static_cast<uint32_t>(declared)) + data;
}

std::string PcmFile(uint16_t channels, uint32_t rate, uint16_t bits, const std::string& data) {
    return Riff(FmtChunk(1, channels, rate, bits) + Chunk("data", data));
}
