// Writing every format: each reads back to what was written (through our
// reader or libsndfile, and through Python's soundfile), samples as they
// are or normalised, and the refusals of values a format cannot hold.
#include "WaveTestSupport.h"

#include "signal/Block.h"
#include "wave/WaveError.h"
#include "wave/WaveTransfer.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// Builds a block of the given samples; the interval is in seconds, so 1.0 / 8000 stands for 8000
// Hz. Block counts and indexes with int, hence the casts.
Block Signal(const std::vector<double>& values, double interval) {
    Block b(static_cast<int>(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        b.At(static_cast<int>(i)) = values[i];
    b.Interval() = interval;
    return b;
}

// Copies the samples into a vector, so that a whole signal is compared in one EXPECT_EQ, length
// included and without tolerance.
std::vector<double> ValuesOf(const Block& b) {
    return {b.Data(), b.Data() + b.GetSize()};
}

// What Python's soundfile reads from `path`: rate, then the samples on the
// 16-bit scale.
std::vector<double> SoundfileRead(const std::string& path, int& rate) {
    // soundfile scales integer samples to -1 .. 1, so the factor 32768 brings a stored 16383 back
    // to 16383. The path goes to Python as an argument in single quotes, which keeps blanks in it
    // from splitting it.
    const std::string command =
        "/usr/bin/python3 -c \"import soundfile,sys; d,r=soundfile.read(sys.argv[1]); "
        "print(r); [print(repr(v*32768)) for v in d]\" '" +
        path + "'";
    std::FILE* pipe = popen(command.c_str(), "r");
    std::vector<double> values;
    // Stays 0 when Python prints no number first, for instance because it can not open the file;
    // the caller's check against 8000 then fails.
    rate = 0;
    if (pipe == nullptr || std::fscanf(pipe, "%d", &rate) != 1)
        return values;
    double v;
    // Ends at the end of the output or at the first text that is no number.
    while (std::fscanf(pipe, "%lf", &v) == 1)
        values.push_back(v);
    pclose(pipe);
    return values;
}

// One row of the table: a signal, how to save it, and the samples expected back on the 16-bit
// scale. `written` and `read` differ where the format rounds or the save normalises.
struct WriteCase {
    const char* name;
    const char* file;
    WaveSaveOptions options;
    std::vector<double> written; // the signal, at 8000 Hz
    std::vector<double> read;    // what reading the file gives
};

// Joins the fixture's temporary folder and recorded messages with one table row for each test.
class WaveWrite : public WaveTest, public ::testing::WithParamInterface<WriteCase> {};

// The file is read twice, by the program's own reader and by soundfile, so that a mistake shared
// by our writer and reader still shows. Exact equality is fair because the expected values are
// whole numbers or binary fractions, which a double holds without loss.
TEST_P(WaveWrite, ReadsBackAsWritten) {
    const WriteCase& c = GetParam();
    const std::string path = TempPath(c.file);
    ASSERT_TRUE(SaveWaveFileAs(Signal(c.written, 1.0 / 8000), path, c.options));
    // Rounding samples or normalising them is no reason for a message, and 8000 Hz is a whole
    // rate, so the save has nothing to say.
    EXPECT_TRUE(ui.messages.empty());
    Block back;
    ASSERT_TRUE(ImportWaveFile(path, back));
    EXPECT_EQ(ValuesOf(back), c.read);
    EXPECT_EQ(back.Interval(), 1.0 / 8000);
    int rate = 0;
    EXPECT_EQ(SoundfileRead(path, rate), c.read);
    EXPECT_EQ(rate, 8000);
}

// Short names that keep the rows of both tables readable.
constexpr WaveContainer kWav = WaveContainer::Wav;
constexpr WaveContainer kFlac = WaveContainer::Flac;
constexpr WaveSampleFormat k16 = WaveSampleFormat::Pcm16;
constexpr WaveSampleFormat k24 = WaveSampleFormat::Pcm24;
constexpr WaveSampleFormat kFloat = WaveSampleFormat::Float32;

// Deep values: a 24-bit step is 1/256 on the 16-bit scale.
const std::vector<double> kDeep = {0, 1.5, -32768, 32767.99609375, -0.00390625, 100.25};
// 1.5 and 100.25 round to the nearest step in 16 bits (ties to even).
const std::vector<double> kDeepIn16 = {0, 2, -32768, 32767.99609375, -0.00390625, 100.25};

// As they are, samples round to the nearest step, ties to even: 1.5 and 2.5 both give 2.
// Normalised, the largest magnitude becomes 32767 in 16 bits, and 0.5 of it, 16383.5, is expected
// as 16383, not as the even 16384. In 24 bits the peak is 8388607 steps of 1/256, in float it is
// 32768: {0, 2, -4} gives {0, 16384, -32768}. kDeep holds the 24-bit limits, -32768 and 8388607 /
// 256 = 32767.99609375, and the smallest step below zero.
INSTANTIATE_TEST_SUITE_P(
    Formats, WaveWrite,
    ::testing::Values(
        WriteCase{"Wav16Normalised", "a.wav", {kWav, k16, true}, {0, 0.5, -1}, {0, 16383, -32767}},
        WriteCase{"Wav16AsTheyAre",
                  "a.wav",
                  {kWav, k16, false},
                  {0, 1.5, -32768, 32767, 2.5, -7.4},
                  {0, 2, -32768, 32767, 2, -7}},
        WriteCase{"Wav24AsTheyAre", "a.wav", {kWav, k24, false}, kDeep, kDeep},
        WriteCase{"Wav24Normalised",
                  "a.wav",
                  {kWav, k24, true},
                  {0, 0.5, -1},
                  {0, 4194303.0 / 256, -8388607.0 / 256}},
        // Overs stay overs in float.
        WriteCase{"WavFloatAsTheyAre",
                  "a.wav",
                  {kWav, kFloat, false},
                  {0, 1.5, -32768, 65536, 0.125},
                  {0, 1.5, -32768, 65536, 0.125}},
        WriteCase{
            "WavFloatNormalised", "a.wav", {kWav, kFloat, true}, {0, 2, -4}, {0, 16384, -32768}},
        WriteCase{"Flac16AsTheyAre",
                  "a.flac",
                  {kFlac, k16, false},
                  {0, 1, -32768, 32767},
                  {0, 1, -32768, 32767}},
        WriteCase{
            "Flac16Normalised", "a.flac", {kFlac, k16, true}, {0, 0.5, -1}, {0, 16383, -32767}},
        WriteCase{"Flac24AsTheyAre", "a.flac", {kFlac, k24, false}, kDeep, kDeep}),
    [](const auto& p) { return std::string(p.param.name); });

// Pins the default save byte for byte: a normalised mono 16-bit PCM file with no extra chunks.
// Three samples of 2 bytes make 6 data bytes; the RIFF size 42 is 4 for "WAVE", 8 + 16 for the
// format chunk and 8 + 6 for the data chunk. The byte rate is 8000 * 2 = 16000.
TEST_F(WaveTest, TheDefaultSaveIsTheWaveObjectsFile) {
    const std::string path = TempPath("d.wav");
    ASSERT_TRUE(SaveWaveFile(Signal({0, 0.5, -1}, 1.0 / 8000), path));
    EXPECT_EQ(ReadFile(path), "RIFF" + Le32(42) + "WAVEfmt " + Le32(16) + Le16(1) + Le16(1) +
                                  Le32(8000) + Le32(16000) + Le16(2) + Le16(16) + "data" + Le32(6) +
                                  Samples16({0, 16383, -32767}));
}

// A signal and options that must not be saved, with the reason the user has to be told.
struct SaveRefusal {
    const char* name;
    WaveSaveOptions options;
    std::vector<double> values;
    std::string reason; // behind "Can not ... PATH: "
};

class WaveWriteRefusal : public WaveTest, public ::testing::WithParamInterface<SaveRefusal> {};

// A refused save must cost the user nothing: the file already at the path keeps its content, and
// the folder still holds just that one file, so no temporary file is left beside it.
TEST_P(WaveWriteRefusal, LeavesTheOldFile) {
    const SaveRefusal& c = GetParam();
    const std::string path =
        WriteFile(c.options.container == kFlac ? "old.flac" : "old.wav", "old");
    EXPECT_FALSE(SaveWaveFileAs(Signal(c.values, 1.0 / 8000), path, c.options));
    ASSERT_EQ(ui.messages.size(), 1u);
    // Compares just what follows the path in the message.
    EXPECT_EQ(ui.messages[0].substr(ui.messages[0].find(path) + path.size()), ": " + c.reason);
    EXPECT_EQ(ReadFile(path), "old");
    EXPECT_EQ(FolderContents().size(), 1u);
}

// A NaN fails every ordered comparison, so a plain test for "too large" or "too small" would let
// it pass.
const double kNan = std::numeric_limits<double>::quiet_NaN();

// The values sit close to the limits. 32767.5 is a tie that rounds to the even 32768, one step too
// far for 16 bits. 32768 is 8388608 steps of 1/256, one more than 24 bits hold; the message shows
// the true upper limit 32767.996 rounded to 32768. Float has no such range, yet refuses NaN. The
// FLAC row fails for its format, whatever the samples.
INSTANTIATE_TEST_SUITE_P(
    Values, WaveWriteRefusal,
    ::testing::Values(
        SaveRefusal{"Beyond16Bits",
                    {kWav, k16, false},
                    {0, 32767.5},
                    "the signal reaches 32767.5, beyond the 16-bit range -32768 .. 32767; save it "
                    "normalised, or as 24-bit or float"},
        SaveRefusal{"Below16Bits",
                    {kFlac, k16, false},
                    {-40000, 0},
                    "the signal reaches -40000, beyond the 16-bit range -32768 .. 32767; save it "
                    "normalised, or as 24-bit or float"},
        SaveRefusal{"Beyond24Bits",
                    {kWav, k24, false},
                    {32768},
                    "the signal reaches 32768, beyond the 24-bit range -32768 .. 32768; save it "
                    "normalised or as float"},
        SaveRefusal{"NotANumberAsItIs",
                    {kWav, kFloat, false},
                    {1, kNan},
                    "the signal holds values that are not finite"},
        SaveRefusal{"FloatInFlac",
                    {kFlac, kFloat, false},
                    {1},
                    "FLAC holds 16- or 24-bit samples, no float"}),
    [](const auto& p) { return std::string(p.param.name); });

// The rate is stored as a whole number: 1 / 0.001234 = 810.373 becomes 810, and the user gets a
// note although the save succeeds. 1.0 / 44100 is not exact in binary either, but such an error
// must not count as rounding.
TEST_F(WaveTest, ARoundedRateIsSaid) {
    const std::string path = TempPath("r.wav");
    ASSERT_TRUE(SaveWaveFile(Signal({1, 2}, 0.001234), path));
    EXPECT_EQ(ui.messages, std::vector<std::string>{"Saved " + path +
                                                    " at 810 Hz: the interval 0.001234 gives "
                                                    "810.373 Hz, rounded"});
    EXPECT_EQ(ui.titles, std::vector<std::string>{"Note"});
    // Without this the note of the first save would still be there when the second is checked for
    // silence.
    ui.Clear();
    ASSERT_TRUE(SaveWaveFile(Signal({1, 2}, 1.0 / 44100), path));
    EXPECT_TRUE(ui.messages.empty());
}

} // namespace
