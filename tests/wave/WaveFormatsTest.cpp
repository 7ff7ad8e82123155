// Audio files as other tools write them: a table of generated files of every
// container, depth and channel count read against what Python's soundfile
// reads from them, wave layouts built byte by byte against their own
// integers, and the layouts that are refused before any question, each with
// its reason and a single message.
#include "WaveTestSupport.h"

#include "signal/Block.h"
#include "wave/WaveError.h"
#include "wave/WaveTransfer.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// The files of make_formats.py, written once for the suite.
class WaveFormats : public WaveTest {
protected:
    // GoogleTest runs this once before the first test of the suite, so the Python script is
    // started a single time. A failure is only recorded in s_made, and the test that uses the
    // files asserts it.
    static void SetUpTestSuite() {
        // The process id in the name keeps test programs that run at the same time out of each
        // other's folder.
        s_folder = fs::temp_directory_path() / ("tondra-formats-" + std::to_string(getpid()));
        fs::create_directories(s_folder);
        // The script and the folder stand in single quotes so that blanks in either path do not
        // split the shell's arguments.
        const std::string command = "/usr/bin/python3 '" + std::string(TONDRA_TEST_DATA) +
                                    "/make_formats.py' '" + s_folder.string() + "'";
        // Zero means that the shell ran and the script ended without an error; a missing
        // interpreter gives another value.
        s_made = std::system(command.c_str()) == 0;
    }
    // Takes the generated files and the folder away together; a folder that does not exist is no
    // error to remove_all.
    static void TearDownTestSuite() { fs::remove_all(s_folder); }

    // Static, because GoogleTest builds a new fixture object for each test while the files outlive
    // them all.
    static inline fs::path s_folder;
    static inline bool s_made = false;
};

// What soundfile read from one generated file. `values` holds frames * channels numbers, with the
// channels of a frame next to each other.
struct Expected {
    std::string path;
    int channels = 0;
    uint32_t rate = 0;
    int frames = 0;
    std::vector<double> values; // on the 16-bit scale, frame by frame
};

// Reads a pair of files that differ only in the extension: the .txt gives path, channels, rate and
// frames, the .f64 the samples as raw doubles of this machine. The path is read with >>, so it
// must not contain blanks.
Expected ReadExpected(const fs::path& info) {
    Expected e;
    std::ifstream(info) >> e.path >> e.channels >> e.rate >> e.frames;
    fs::path raw = info;
    raw.replace_extension(".f64");
    // The vector needs its full size before the read, which writes straight into its memory: 3
    // frames of 2 channels make 6 doubles, or 48 bytes.
    e.values.resize(static_cast<size_t>(e.frames) * static_cast<size_t>(e.channels));
    std::ifstream(raw, std::ios::binary)
        .read(reinterpret_cast<char*>(e.values.data()),
              static_cast<std::streamsize>(e.values.size() * sizeof(double)));
    // From full scale 1.0 to the 16-bit scale: 0.5 becomes 16384 and -1.0 becomes -32768. A power
    // of two as factor adds no rounding, so the tests can compare for exact equality.
    for (double& v : e.values)
        v *= 32768.0;
    return e;
}

// Picks one channel, counted from 0, out of the interleaved values: channel 1 of a stereo file is
// at the indices 1, 3, 5 and so on.
std::vector<double> Column(const Expected& e, int channel) {
    std::vector<double> column;
    for (int i = 0; i < e.frames; ++i)
        column.push_back(e.values[static_cast<size_t>(i * e.channels + channel)]);
    return column;
}

// The braces pick the constructor from a pair of pointers, since a pointer does not convert to a
// double element.
std::vector<double> ValuesOf(const Block& b) {
    return {b.Data(), b.Data() + b.GetSize()};
}

// Checks each file along two paths: ReadWaveFrames with all channels at once, then ImportWaveFile
// with the one channel that the scripted answer picks.
TEST_F(WaveFormats, EveryFormatReadsAsSoundfileReadsIt) {
    ASSERT_TRUE(s_made) << "make_formats.py needs /usr/bin/python3 with soundfile";
    int cases = 0;
    for (const auto& entry : fs::directory_iterator(s_folder)) {
        // The .txt file stands for its case; the other files in the folder are reached through it.
        if (entry.path().extension() != ".txt")
            continue;
        ++cases;
        const Expected e = ReadExpected(entry.path());
        SCOPED_TRACE(e.path);
        const WaveFrames all = ReadWaveFrames(e.path);
        EXPECT_EQ(all.channels, e.channels);
        EXPECT_EQ(all.rate, e.rate);
        EXPECT_EQ(std::vector<double>(all.samples.begin(), all.samples.end()), e.values);

        // One channel into a signal: the last one, so that the question shows.
        ui.Clear();
        // Answers count from 0. For a mono file this is 0, and no question may come up at all.
        ui.answer = e.channels - 1;
        Block block;
        ASSERT_TRUE(ImportWaveFile(e.path, block));
        EXPECT_EQ(ValuesOf(block), Column(e, e.channels - 1));
        EXPECT_EQ(block.Interval(), 1.0 / e.rate);
        // One question that names the channel count for several channels, none for mono. This
        // relies on the Clear() above, which drops what the previous file left.
        EXPECT_EQ(ui.channelCounts,
                  e.channels > 1 ? std::vector<int>{e.channels} : std::vector<int>{});
        EXPECT_TRUE(ui.messages.empty());
    }
    // Without a lower bound, a folder with few or no .txt files would pass unnoticed.
    EXPECT_GE(cases, 20);
}

// A wave file of `channels` samples of `bits` in containers of `bytes`
// bytes, with the block align `align`, holding `frames` (signed container
// values, most significant bits first as wave files align them).
std::string Container(const std::vector<int64_t>& values, int bytes) {
    // Writes the low `bytes` bytes of each value, lowest byte first: 0x7FFFF0 in 3 bytes becomes
    // F0 FF 7F. The cast to unsigned keeps the two's complement bits of negative values, so -1
    // gives FF FF FF.
    std::string out;
    for (int64_t v : values)
        for (int k = 0; k < bytes; ++k)
            out += static_cast<char>((static_cast<uint64_t>(v) >> (8 * k)) & 0xff);
    return out;
}

// Takes the block align as given instead of deriving it, so that the refusal cases can build
// headers whose fields contradict each other.
std::string Layout(uint16_t tag, uint16_t channels, uint16_t bits, uint16_t align,
                   const std::string& data) {
    const std::string fmt =
        Le16(tag) + Le16(channels) + Le32(8000) + Le32(8000u * align) + Le16(align) + Le16(bits);
    return Riff(Chunk("fmt ", fmt) + Chunk("data", data));
}

// Here the block align follows from the container size, and `valid` may be smaller: 1 channel of
// 24 bits gives 3 bytes, even with 20 valid bits.
std::string Extensible(uint16_t channels, uint16_t container, uint16_t valid,
                       const std::string& data) {
    const uint16_t align = static_cast<uint16_t>(channels * container / 8);
    // The explicit length 12 is needed because the text contains zero bytes, at which a plain C
    // string would end.
    const std::string guid =
        Le32(1) + std::string("\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 12);
    const std::string fmt = Le16(0xFFFE) + Le16(channels) + Le32(8000) + Le32(8000u * align) +
                            Le16(align) + Le16(container) + Le16(22) + Le16(valid) + Le32(0) + guid;
    return Riff(Chunk("fmt ", fmt) + Chunk("data", data));
}

// The unnamed namespace keeps this type apart from the different LayoutCase of WaveLoadTest.cpp.
struct LayoutCase {
    const char* name;
    std::string bytes;
    int channels;
    std::vector<double> expected; // frame by frame
};

class WaveLayouts : public WaveTest, public ::testing::WithParamInterface<LayoutCase> {};

// Goes through ReadWaveFrames alone, so all channels are compared and no channel question is
// involved.
TEST_P(WaveLayouts, DecodeToTheirOwnValues) {
    const LayoutCase& c = GetParam();
    const std::string path = WriteFile("layout.wav", c.bytes);
    const WaveFrames frames = ReadWaveFrames(path);
    EXPECT_EQ(frames.channels, c.channels);
    EXPECT_EQ(frames.rate, 8000u);
    EXPECT_EQ(std::vector<double>(frames.samples.begin(), frames.samples.end()), c.expected);
}

// Container values of samples v of n valid bits: v << (container bits - n).
const std::vector<int64_t> k20 = {0x7FFFF, -0x80000, 1, -1, 0x12345};
// Multiplies instead of shifting, because a left shift of a negative value is undefined before
// C++20. With shift 4, -0x80000 becomes -0x800000, the lowest 24-bit value.
std::vector<int64_t> Shifted(const std::vector<int64_t>& v, int shift) {
    std::vector<int64_t> out;
    for (int64_t x : v)
        out.push_back(x * (1LL << shift));
    return out;
}
// Brings container values to the 16-bit scale: divisor 256 for 3 bytes, 65536 for 4, 1 for 2.
// Fractions stay: 0x12345 shifted by 4 is 1193040, and divided by 256 it is 4660.3125.
std::vector<double> Scaled(const std::vector<int64_t>& v, double divisor) {
    std::vector<double> out;
    for (int64_t x : v)
        out.push_back(static_cast<double>(x) / divisor);
    return out;
}

// The 8-bit case lists its results directly, since those samples are unsigned around 128: 0x81
// gives (129 - 128) * 256 = 256, and 0x00 gives -32768.
INSTANTIATE_TEST_SUITE_P(
    Built, WaveLayouts,
    ::testing::Values(
        // 20 bits in 3-byte containers: every one of the ten frames, none more.
        LayoutCase{"Mono20In3Bytes", Layout(1, 1, 20, 3, Container(Shifted(k20, 4), 3)), 1,
                   Scaled(Shifted(k20, 4), 256)},
        LayoutCase{"Mono20In24Extensible", Extensible(1, 24, 20, Container(Shifted(k20, 4), 3)), 1,
                   Scaled(Shifted(k20, 4), 256)},
        // 12 bits in 2-byte containers, four channels.
        LayoutCase{"FourChannels12In2Bytes",
                   Layout(1, 4, 12, 8, Container(Shifted({2047, -2048, 1, -1, 5, 6, 7, 8}, 4), 2)),
                   4, Scaled(Shifted({2047, -2048, 1, -1, 5, 6, 7, 8}, 4), 1)},
        LayoutCase{"Stereo24", Layout(1, 2, 24, 6, Container({0x7FFFFF, -0x800000, 255, -256}, 3)),
                   2, Scaled({0x7FFFFF, -0x800000, 255, -256}, 256)},
        LayoutCase{"Stereo32",
                   Layout(1, 2, 32, 8, Container({0x7FFFFFFF, -0x80000000LL, 1, -1}, 4)), 2,
                   Scaled({0x7FFFFFFF, -0x80000000LL, 1, -1}, 65536)},
        LayoutCase{"ThreeChannels16",
                   Layout(1, 3, 16, 6, Container({1, -2, 3, 32767, -32768, 0}, 2)), 3,
                   Scaled({1, -2, 3, 32767, -32768, 0}, 1)},
        LayoutCase{"ThreeChannels8",
                   Layout(1, 3, 8, 3, std::string("\x00\x80\xff\x01\x7f\x81", 6)),
                   3,
                   {-32768, 0, 32512, -32512, -256, 256}}),
    [](const auto& p) { return std::string(p.param.name); });

struct RefusalCase {
    const char* name;
    std::string bytes;
    std::string reason; // behind "Can not load PATH: "
};

class WaveRefusals : public WaveTest, public ::testing::WithParamInterface<RefusalCase> {};

// An answer is ready, so a question asked too early would show in askedFiles. The block starts
// with 2 values to show that a refused file leaves its size alone.
TEST_P(WaveRefusals, SayWhyOnceBeforeAnyQuestion) {
    const RefusalCase& c = GetParam();
    const std::string path = WriteFile("refused.wav", c.bytes);
    ui.answer = 1;
    Block block(2);
    EXPECT_FALSE(ImportWaveFile(path, block));
    EXPECT_EQ(ui.messages, std::vector<std::string>{"Can not load " + path + ": " + c.reason});
    EXPECT_TRUE(ui.askedFiles.empty());
    EXPECT_EQ(block.GetSize(), 2);
}

// Cases about the depth keep the other fields consistent, so that only the depth can be the
// reason: 40 bits come with frames of 5 bytes. NoWholeFrame holds one 16-bit sample, 2 bytes,
// where a stereo frame takes 4.
INSTANTIATE_TEST_SUITE_P(
    Built, WaveRefusals,
    ::testing::Values(
        RefusalCase{"FrameTooSmallForItsSamples", Layout(1, 1, 20, 2, std::string(6, '\x01')),
                    "a wave file of 1 channel of 20-bit PCM samples in frames of 2 bytes: such "
                    "frames take 3 bytes"},
        RefusalCase{"FrameTooLargeForItsSamples", Layout(1, 3, 16, 4, std::string(8, '\x01')),
                    "a wave file of 3 channels of 16-bit PCM samples in frames of 4 bytes: such "
                    "frames take 6 bytes"},
        RefusalCase{"NoChannels", Layout(1, 0, 16, 0, std::string(8, '\x01')),
                    "a wave file of 0 channels of 16-bit PCM samples in frames of 0 bytes: a frame "
                    "needs at least one channel"},
        RefusalCase{"SixteenBitFloat", Layout(3, 2, 16, 4, std::string(8, '\x01')),
                    "a wave file of 2 channels of 16-bit float samples in frames of 4 bytes: float "
                    "samples have 32 or 64 bits"},
        RefusalCase{"FourBitPcm", Layout(1, 1, 4, 1, std::string(8, '\x01')),
                    "a wave file of 1 channel of 4-bit PCM samples in frames of 1 bytes: PCM "
                    "samples have 8 to 32 bits"},
        RefusalCase{"FortyBitPcm", Layout(1, 1, 40, 5, std::string(10, '\x01')),
                    "a wave file of 1 channel of 40-bit PCM samples in frames of 5 bytes: PCM "
                    "samples have 8 to 32 bits"},
        RefusalCase{"Empty", "", "the file is empty"},
        RefusalCase{"Text", "just some words, and no sound\n",
                    "not a sound file of a format that can be read (Format not recognised.)"},
        RefusalCase{"RateZero", PcmFile(1, 0, 16, Samples16({1, 2})),
                    "the sample rate 0 is not usable"},
        RefusalCase{"NoWholeFrame", PcmFile(2, 8000, 16, Samples16({1})),
                    "16-bit PCM wave without a single whole frame of samples"}),
    [](const auto& p) { return std::string(p.param.name); });

// ImportWaveFile turns a failure into a message and returns false, while ReadWaveBlock throws.
// Both are checked on the same missing file.
TEST_F(WaveTest, SystemFailuresCarryTheSystemsReason) {
    Block block;
    const std::string missing = TempPath("missing.wav");
    EXPECT_FALSE(ImportWaveFile(missing, block));
    const std::string folder = TempPath("folder.wav");
    fs::create_directory(folder);
    EXPECT_FALSE(ImportWaveFile(folder, block));
    // The messages of both calls add up in order, which also proves that each failure was reported
    // once.
    EXPECT_EQ(ui.messages,
              (std::vector<std::string>{"Can not load " + missing + ": No such file or directory",
                                        "Can not load " + folder + ": Is a directory"}));
    try {
        ReadWaveBlock(missing, block);
        // Reached only if nothing was thrown; without it a silent success would pass the test.
        ADD_FAILURE() << "no error";
    } catch (const TWaveError& e) {
        // The error keeps the system's number and the bare path apart from the message text.
        EXPECT_EQ(e.SystemError(), ENOENT);
        EXPECT_EQ(e.FileName(), missing);
    }
}

} // namespace
