// Decoding straight into a block when the file shrinks after its header was
// read: the block gets the frames that were there, or stays as it was.
#include "WaveTestSupport.h"

#include "signal/Block.h"
#include "wave/WaveBlockReader.h"
#include "wave/WaveReader.h"

#include <filesystem>

namespace {

std::vector<int16_t> Ramp(int n) {
    std::vector<int16_t> samples(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        samples[static_cast<size_t>(i)] = static_cast<int16_t>(i % 30000 - 15000);
    return samples;
}

TEST_F(WaveTest, FileCutAfterTheHeaderKeepsTheFramesRead) {
    const std::vector<int16_t> samples = Ramp(70000);
    const std::string path = WriteFile("cut.wav", PcmFile(1, 8000, 16, Samples16(samples)));
    WaveReader reader;
    reader.Open(path);
    EXPECT_EQ(reader.FrameCount(), 70000);
    // Past the first piece of frames, which is read before the block changes.
    std::filesystem::resize_file(path, 44 + 2 * 66000);

    Block block(3);
    block.Start() = 1.0;
    ASSERT_TRUE(ReadWaveIntoBlock(reader, 0, block));
    ASSERT_EQ(block.GetSize(), 66000);
    for (int i : {0, 65535, 65536, 65999})
        EXPECT_EQ(block.At(i), samples[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(block.Interval(), 1.0 / 8000);
    EXPECT_EQ(block.Unit(), "sec");
    EXPECT_EQ(block.Start(), 0.0);
}

TEST_F(WaveTest, FileCutBeforeTheFirstFrameLeavesTheBlock) {
    const std::string path = WriteFile("cut.wav", PcmFile(1, 8000, 16, Samples16(Ramp(10))));
    WaveReader reader;
    reader.Open(path);
    std::filesystem::resize_file(path, 44);
    Block block(2);
    block.At(1) = 7;
    block.SetUnit("ms");
    EXPECT_FALSE(ReadWaveIntoBlock(reader, 0, block));
    EXPECT_EQ(block.GetSize(), 2);
    EXPECT_EQ(block.At(1), 7);
    EXPECT_EQ(block.Unit(), "ms");
}

} // namespace
