// Signals to and from wave files as the signal window's Import, Load and
// Save buttons and tondra-run do it: rate and interval, registration, and
// the refusals that leave everything as it was.
#include "WaveTestSupport.h"

#include "platform/ThreadPool.h"
#include "signal/Block.h"
#include "signal/DataManager.h"
#include "wave/WaveSignal.h"
#include "wave/WaveTransfer.h"

#include <cmath>
#include <filesystem>
#include <limits>

namespace {

using Samples = std::vector<int16_t>;
// Comes from the system's ALSA sounds, not from the test data, so these tests need it installed.
const std::string kFrontCenter = "/usr/share/sounds/alsa/Front_Center.wav";

// GoogleTest builds a new fixture for each test, so each one starts with an empty manager and
// names count from data_1 again.
class WaveTransfer : public WaveTest {
protected:
    TDataManager DataManager;
};

// The braces choose the vector's range constructor, because pointers do not convert to double and
// so can not form a list of two values.
std::vector<double> ValuesOf(const Block& b) {
    return {b.Data(), b.Data() + b.GetSize()};
}

std::vector<double> AsDoubles(const Samples& samples) {
    return {samples.begin(), samples.end()};
}

// The block starts with a size, start, domain and unit that differ from the result, so a field
// that import forgot to reset would show. The samples are compared with sox's unscaled: import
// does not normalise, unlike save.
TEST_F(WaveTransfer, ImportReplacesTheBlockWithTheRawSamples) {
    Block block(4);
    block.Start() = 3.0;
    block.Domain() = dmComp;
    block.SetUnit("Hz");
    ASSERT_TRUE(ImportWaveFile(kFrontCenter, block));
    EXPECT_EQ(ValuesOf(block), AsDoubles(SoxDecode(kFrontCenter)));
    EXPECT_EQ(block.GetSize(), 68545);
    EXPECT_EQ(block.Interval(), 1.0 / 48000);
    EXPECT_EQ(block.Unit(), "sec");
    EXPECT_EQ(block.Start(), 0.0);
    EXPECT_EQ(block.Domain(), dmTime);
    // The rate is recovered from the interval, so 1.0 / 48000 has to come back as exactly 48000.
    EXPECT_EQ(BlockSampleRate(block), 48000);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(WaveTransfer, LoadRegistersNewSignalsUnderFreshNames) {
    std::string name;
    ASSERT_TRUE(LoadWaveFile(DataManager, Fixture("u8_mono.wav"), &name));
    EXPECT_EQ(name, "data_1");
    ASSERT_TRUE(LoadWaveFile(DataManager, Fixture("u8_mono.wav"), &name));
    EXPECT_EQ(name, "data_2");
    EXPECT_EQ(DataManager.GetCurrent(), "data_2");
    const Block* b = DataManager.FindBlock("data_2");
    ASSERT_NE(b, nullptr);
    // These values fit 8-bit samples v widened as (v - 128) * 256: 0 gives -32768, 128 gives 0 and
    // 255 gives 32512. The top therefore stays below 32767.
    EXPECT_EQ(ValuesOf(*b), (std::vector<double>{-32768, 0, 32512}));
    EXPECT_EQ(b->Interval(), 1.0 / 8000);
    EXPECT_EQ(b->Unit(), "sec");

    // Under a given name, a signal of that name is replaced.
    ASSERT_TRUE(LoadWaveFileAs(DataManager, Fixture("s32_mono.wav"), "data_1"));
    EXPECT_EQ(DataManager.GetCurrent(), "data_1");
    EXPECT_EQ(DataManager.FindBlock("data_1")->GetSize(), 5);
    // Replacing data_1 made it current but added no name and left data_2 registered.
    EXPECT_EQ(DataManager.GetNames(), "data_1\ndata_2\n");
}

// The same block goes through each failing import, and the same manager through each failing load.
// The two checks at the end therefore cover all the refusals together.
TEST_F(WaveTransfer, UnreadableFilesChangeNothing) {
    Block block(2);
    block.At(1) = 5;
    const std::string missing = TempPath("missing.wav");
    // One box each, with the reason.
    EXPECT_FALSE(ImportWaveFile(missing, block));
    EXPECT_FALSE(LoadWaveFile(DataManager, missing));
    EXPECT_EQ(ui.messages, (std::vector<std::string>{
                               "Can not load " + missing + ": No such file or directory",
                               "Can not load " + missing + ": No such file or directory"}));

    ui.messages.clear();
    // A 16-bit mono frame takes 2 bytes and the data chunk holds one, so the file is well formed
    // up to its data but has nothing to decode.
    const std::string empty =
        WriteFile("short.wav", Riff(FmtChunk(1, 1, 8000, 16) + DataChunk(1, "\x01")));
    EXPECT_FALSE(ImportWaveFile(empty, block));
    EXPECT_EQ(ui.messages, (std::vector<std::string>{
                               "Can not load " + empty +
                               ": 16-bit PCM wave without a single whole frame of samples"}));

    ui.messages.clear();
    // The samples are fine here; the rate alone is at fault, since the interval is 1 / rate and 0
    // has no inverse.
    const std::string rate0 = WriteFile("rate0.wav", PcmFile(1, 0, 16, Samples16({1, 2})));
    EXPECT_FALSE(ImportWaveFile(rate0, block));
    EXPECT_FALSE(LoadWaveFileAs(DataManager, rate0, "x"));
    EXPECT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[0], "Can not load " + rate0 + ": the sample rate 0 is not usable");
    EXPECT_EQ(ui.titles[0], "Error");

    EXPECT_EQ(ValuesOf(block), (std::vector<double>{0, 5}));
    EXPECT_EQ(DataManager.GetNames(), "");
}

TEST_F(WaveTransfer, SaveWritesTheBlockAtItsRate) {
    Block block(3);
    block.At(1) = 0.5;
    block.At(2) = -1;
    block.Interval() = 1.0 / 8000;
    const std::string path = TempPath("s.wav");
    ASSERT_TRUE(SaveWaveFile(block, path));
    // The scaling must not be done in place: the caller's signal keeps its own values.
    EXPECT_EQ(ValuesOf(block), (std::vector<double>{0, 0.5, -1}));

    // Imported at 44100 Hz, saved and imported again: the same rate, the
    // waveform normalised to full scale.
    Block imported;
    ASSERT_TRUE(ImportWaveFile(path, imported));
    // With a peak of 1, 0.5 * 32767 = 16383.5 is cut to 16383. The original amplitude is not
    // stored in the file, so import returns sample values and not the block's 0.5 and -1.
    EXPECT_EQ(ValuesOf(imported), (std::vector<double>{0, 16383, -32767}));
    EXPECT_EQ(BlockSampleRate(imported), 8000);

    Block c(2);
    c.At(0) = 3;
    c.Interval() = 1.0 / 44100;
    // Reuses the path and the imported block, so both the file and the block have to shrink from
    // three samples to two.
    ASSERT_TRUE(SaveWaveFile(c, path));
    ASSERT_TRUE(ImportWaveFile(path, imported));
    EXPECT_EQ(ValuesOf(imported), (std::vector<double>{32767, 0}));
    EXPECT_EQ(imported.Interval(), 1.0 / 44100);

    // An all-zero signal is saved as silence.
    ASSERT_TRUE(SaveWaveFile(Block(4), path));
    ASSERT_TRUE(ImportWaveFile(path, imported));
    EXPECT_EQ(ValuesOf(imported), (std::vector<double>(4, 0.0)));
    EXPECT_EQ(BlockSampleRate(imported), 1);
    EXPECT_TRUE(ui.messages.empty());
}

// The window's way (Allocate, FromBlock, Save) and the piecewise save give
// the same file, across more than one piece of samples.
TEST_F(WaveTransfer, SaveWritesWhatTheWaveObjectWrites) {
    // The amplitude climbs from 0 to 999 within each thousand samples and the offset shifts it off
    // centre. The piecewise save has to scale all its pieces by the one peak of the whole block,
    // or its bytes would differ from the object's.
    Block block(70001);
    for (int i = 0; i < block.GetSize(); ++i)
        block.At(i) = std::sin(i * 0.37) * (i % 1000) - 3.25;
    block.Interval() = 1.0 / 22050;
    ASSERT_TRUE(SaveWaveFile(block, TempPath("piecewise.wav")));

    WaveSignal wave;
    wave.Allocate(block.GetSize());
    // The object is told the rate, while SaveWaveFile derives it from the interval; the headers
    // agree only if 1.0 / 22050 leads back to 22050.
    ASSERT_TRUE(wave.FromBlock(block, 22050));
    ASSERT_TRUE(wave.Save(TempPath("object.wav")));
    const std::string bytes = ReadFile(TempPath("piecewise.wav"));
    EXPECT_EQ(bytes.size(), 44u + 2 * 70001);
    EXPECT_EQ(bytes, ReadFile(TempPath("object.wav")));
}

// `value` goes into the first element and is ignored for an empty block. `message` is the part
// after the path, empty where no reason follows.
struct RefusalCase {
    const char* name;
    int size;
    double interval;
    double value;
    std::string message; // behind the file name
};

class WaveSaveRefusal : public WaveTransfer, public ::testing::WithParamInterface<RefusalCase> {};

// A refusal has to come before the target is touched: one message, the old bytes intact and no
// temporary in the folder.
TEST_P(WaveSaveRefusal, LeavesTheOldFile) {
    const RefusalCase& c = GetParam();
    Block block(c.size);
    block.Interval() = c.interval;
    if (c.size > 0)
        block.At(0) = c.value;
    const std::string path = WriteFile("old.wav", "old content");
    EXPECT_FALSE(SaveWaveFile(block, path));
    ASSERT_EQ(ui.messages.size(), 1u);
    // An empty signal is named in the middle of the sentence, so its message ends with the path;
    // the other cases add their reason behind it.
    EXPECT_EQ(ui.messages[0], "Can not save " +
                                  std::string(c.size == 0 ? "an empty signal to " : "to ") + path +
                                  c.message);
    EXPECT_EQ(ReadFile(path), "old content");
    EXPECT_EQ(FolderContents(), (std::vector<std::string>{"old.wav"}));
}

const double kInf = std::numeric_limits<double>::infinity();

// Each case breaks one condition. An interval of 0.001 gives a valid 1000 Hz, so "Empty" and
// "InfiniteValue" are refused for their contents, while the cases with a bad interval hold
// ordinary finite values. A negative interval would give -1000 Hz, and 1 / 10 = 0.1 rounds to 0.
INSTANTIATE_TEST_SUITE_P(
    Blocks, WaveSaveRefusal,
    ::testing::Values(
        RefusalCase{"Empty", 0, 0.001, 0, ""},
        RefusalCase{"ZeroInterval", 2, 0, 1, ": the interval 0 gives no sample rate"},
        RefusalCase{"NegativeInterval", 2, -0.001, 1, ": the interval -0.001 gives no sample rate"},
        RefusalCase{"NotANumberInterval", 2, std::numeric_limits<double>::quiet_NaN(), 1,
                    ": the interval +NAN gives no sample rate"},
        // 1 / 10 rounds to a rate of 0; 1e-12 gives more than 2^31 - 1 Hz.
        RefusalCase{"RateRoundsToZero", 2, 10, 1, ": the interval 10 gives no sample rate"},
        RefusalCase{"RateTooHigh", 2, 1e-12, 1, ": the interval 1e-12 gives no sample rate"},
        RefusalCase{"InfiniteValue", 2, 0.001, kInf,
                    ": the signal holds values that are not finite"}),
    [](const auto& p) { return std::string(p.param.name); });

// Import converts its pieces on the thread pool, save scales them: the
// samples and the file's bytes are the same at any thread count.
TEST_F(WaveTransfer, ImportAndSaveGiveTheSameBitsAtAnyThreadCount) {
    Samples samples(300001);
    // Multiplying and keeping bits 16 to 31 scatters the values over the 16-bit range, the same in
    // each run: i = 1 gives 0x9E37, which is -25033 as a signed sample. A piece put in the wrong
    // place would therefore show up.
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>((i * 2654435761u) >> 16);
    const std::string file = WriteFile("long.wav", PcmFile(1, 44100, 16, Samples16(samples)));
    std::string firstSaved;
    // One thread comes first because its file is the reference for the other counts.
    for (const int threads : {1, 2, 7}) {
        SetThreadCount(threads);
        // A fresh block in each round, changed in the same way below, leaves the thread count as
        // the one difference between the saved files.
        Block block;
        ASSERT_TRUE(ImportWaveFile(file, block)) << threads;
        EXPECT_EQ(ValuesOf(block), AsDoubles(samples)) << threads;
        block.Data()[5] = 0.1; // not at full scale any more
        ASSERT_TRUE(SaveWaveFile(block, TempPath("saved.wav"))) << threads;
        const std::string saved = ReadFile(TempPath("saved.wav"));
        if (threads == 1)
            firstSaved = saved;
        EXPECT_EQ(saved, firstSaved) << threads;
    }
    // The setting outlives this test; without the call, later tests would run with the 7 threads
    // of the last round.
    SetThreadCount(0);
}

} // namespace
