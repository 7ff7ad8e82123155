// Compressed files that libsndfile cannot decode to their end (a download
// cut short, garbage after a valid start): the frames before the damage are
// loaded, one note names the frame where reading stopped, and a header that
// claims more frames than memory holds is not allocated by its claim.
#include "WaveTestSupport.h"

#include "platform/MemoryBudget.h"
#include "signal/Block.h"
#include "wave/WaveTransfer.h"

#include <fstream>
#include <iterator>
#include <random>

namespace {

constexpr int kFrames = 400000;

double Value(int k) {
    return k % 1000 - 500;
}

// The bytes of a mono 16-bit FLAC file of kFrames samples Value(k), written
// by the program's own writer.
std::string FlacBytes(const std::string& path) {
    Block block(kFrames);
    for (int k = 0; k < kFrames; ++k)
        block.Data()[k] = Value(k);
    block.Interval() = 1.0 / 44100;
    EXPECT_EQ(WriteWaveBlock(block, path, {WaveContainer::Flac, WaveSampleFormat::Pcm16, false}),
              "");
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Damage {
    const char* name;
    bool garbage; // random bytes after the cut, or nothing
    const char* reason;
};

class WaveDamage : public WaveTest, public ::testing::WithParamInterface<Damage> {};

INSTANTIATE_TEST_SUITE_P(Files, WaveDamage,
                         ::testing::Values(Damage{"cut", false, "flac decoder lost sync"},
                                           Damage{"garbage", true,
                                                  "unknown error in flac decoder"}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_P(WaveDamage, FramesBeforeTheDamageLoadWithANote) {
    std::string bytes = FlacBytes(TempPath("whole.flac"));
    bytes.resize(bytes.size() / 3);
    if (GetParam().garbage) {
        std::mt19937 random(7);
        for (int k = 0; k < 100000; ++k)
            bytes.push_back(static_cast<char>(random()));
    }
    const std::string path = WriteFile("damaged.flac", bytes);

    Block block;
    ASSERT_TRUE(ImportWaveFile(path, block));
    const int n = block.GetSize();
    ASSERT_GT(n, kFrames / 10);
    ASSERT_LT(n, kFrames / 2);
    for (int k = 0; k < n; ++k)
        ASSERT_EQ(block.Data()[k], Value(k)) << k;
    ASSERT_EQ(ui.messages.size(), 1U);
    EXPECT_EQ(ui.titles[0], kNoteTitle);
    EXPECT_EQ(ui.messages[0], path + " is damaged: reading stopped at frame " + std::to_string(n) +
                                  " of " + std::to_string(kFrames) + " (" + GetParam().reason +
                                  "); the frames before it are loaded");

    const WaveFrames all = ReadWaveFrames(path);
    EXPECT_EQ(all.Count(), n);
    EXPECT_EQ(all.note, ui.messages[0]);
}

// A header that claims more frames than the budget holds: the frames the
// file really holds load all the same, and only their memory stays taken.
TEST_F(WaveTest, ClaimBeyondTheBudgetLoadsWhatTheFileHolds) {
    std::string bytes = FlacBytes(TempPath("whole.flac"));
    bytes.resize(bytes.size() / 4);
    const std::string path = WriteFile("cut.flac", bytes);
    const std::size_t budget = SampleBudget();
    SetSampleBudget(BudgetBytesInUse() + kFrames * sizeof(double) * 3 / 4);
    Block block;
    const bool read = ImportWaveFile(path, block);
    const std::size_t taken = BudgetBytesInUse();
    SetSampleBudget(budget);
    ASSERT_TRUE(read) << (ui.messages.empty() ? "" : ui.messages[0]);
    const int n = block.GetSize();
    ASSERT_GT(n, kFrames / 10);
    EXPECT_LT(n, kFrames / 3);
    for (int k = 0; k < n; ++k)
        ASSERT_EQ(block.Data()[k], Value(k)) << k;
    block.SetSize(0);
    const std::size_t held = taken - BudgetBytesInUse();
    EXPECT_GE(held, n * sizeof(double));
    EXPECT_LE(held, n * sizeof(double) + 8192);
    EXPECT_EQ(ui.titles, std::vector<std::string>{kNoteTitle});
}

} // namespace
