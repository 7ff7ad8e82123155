// Reading wave files: the accepted layouts and their conversions, the
// channel question, the tag search, and files that lie about their length.
#include "WaveTestSupport.h"

#include "wave/WaveFormat.h"
#include "wave/WaveSignal.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

// The largest single allocation while `g_trackAllocations` is set, to show
// that a forged header does not size an allocation.
namespace {
bool g_trackAllocations = false;
size_t g_largestAllocation = 0;
} // namespace

// Not inlined, so that the compiler does not pair a new expression with the
// free() inside.
__attribute__((noinline)) void* operator new(size_t size) {
    if (g_trackAllocations && size > g_largestAllocation)
        g_largestAllocation = size;
    if (void* p = std::malloc(size != 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}
__attribute__((noinline)) void operator delete(void* p) noexcept {
    std::free(p);
}
__attribute__((noinline)) void operator delete(void* p, size_t) noexcept {
    std::free(p);
}

namespace {

using Samples = std::vector<int16_t>;

struct LayoutCase {
    const char* name;
    const char* file;
    std::optional<int> answer; // the channel picked when asked
    Samples expected;
    uint32_t rate;
};

class WaveLoad : public WaveTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(WaveLoad, ConvertsLayoutToSixteenBitMono) {
    const LayoutCase& c = GetParam();
    ui.answer = c.answer;
    WaveSignal wave;
    EXPECT_TRUE(wave.Load(Fixture(c.file)));
    EXPECT_EQ(SamplesOf(wave), c.expected);
    EXPECT_EQ(wave.GetSampleRate(), static_cast<int>(c.rate));
    EXPECT_TRUE(ui.messages.empty());
    const WaveFormat& f = wave.Format();
    EXPECT_EQ(f.FormatTag, kWaveFormatPcm);
    EXPECT_EQ(f.Channels, 1);
    EXPECT_EQ(f.BitsPerSample, 16);
    EXPECT_EQ(f.BlockAlign, 2);
    EXPECT_EQ(f.ByteRate, 2 * c.rate);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, WaveLoad,
    ::testing::Values(
        LayoutCase{"U8Mono", "u8_mono.wav", {}, {-32768, 0, 32512}, 8000},
        LayoutCase{"U8StereoLeft", "u8_stereo.wav", 0, {-30208, 0, 31232}, 11025},
        LayoutCase{"U8StereoRight", "u8_stereo.wav", 1, {-32768, 18432, 32512}, 11025},
        LayoutCase{"S16StereoLeft", "s16_stereo.wav", 0, {100, 200, -32768}, 22050},
        LayoutCase{"S16StereoRight", "s16_stereo.wav", 1, {-100, -200, 32767}, 22050},
        // The most significant 16 bits of the integer sample.
        LayoutCase{"S24Mono", "s24_mono.wav", {}, {32767, 1, 0, -1, -32768, -1, -2}, 48000},
        LayoutCase{"S32Mono", "s32_mono.wav", {}, {32767, 1, 0, -1, -32768}, 48000},
        // Float at the integer scale (1.0 is 32768), clamped.
        LayoutCase{"F32Mono", "f32_mono.wav", {}, {0, 16384, -16384, 32767, -32768}, 16000}),
    [](const auto& p) { return std::string(p.param.name); });

// Files this project did not write, against what sox decodes from them.
struct SoxCase {
    const char* name;
    std::string path;
    int channel; // 0 left, 1 right
};

class WaveAgainstSox : public WaveTest, public ::testing::WithParamInterface<SoxCase> {};

TEST_P(WaveAgainstSox, MatchesEverySample) {
    const SoxCase& c = GetParam();
    ui.answer = c.channel;
    WaveSignal wave;
    ASSERT_TRUE(wave.Load(c.path));
    const Samples expected = SoxDecode(c.path, c.channel + 1);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(SamplesOf(wave), expected);
}

INSTANTIATE_TEST_SUITE_P(
    RealFiles, WaveAgainstSox,
    ::testing::Values(
        SoxCase{"FrontCenter", "/usr/share/sounds/alsa/Front_Center.wav", 0},
        SoxCase{"Noise", "/usr/share/sounds/alsa/Noise.wav", 0},
        SoxCase{"U8StereoRight", std::string(TONDRA_TEST_DATA) + "/data/u8_stereo.wav", 1},
        SoxCase{"S16StereoLeft", std::string(TONDRA_TEST_DATA) + "/data/s16_stereo.wav", 0},
        SoxCase{"S16StereoRight", std::string(TONDRA_TEST_DATA) + "/data/s16_stereo.wav", 1}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(WaveTest, ChannelQuestionProposesFromTheLastChoice) {
    WaveSignal wave;
    ui.answer = 1;
    ASSERT_TRUE(wave.Load(Fixture("s16_stereo.wav")));
    EXPECT_EQ(SamplesOf(wave), (Samples{-100, -200, 32767}));
    EXPECT_EQ(WaveSignal::LastChannel, 1);

    // Closed without an answer: the last choice stays and is used.
    ui.answer.reset();
    ASSERT_TRUE(wave.Load(Fixture("u8_stereo.wav")));
    EXPECT_EQ(SamplesOf(wave), (Samples{-32768, 18432, 32512}));
    EXPECT_EQ(ui.proposals, (std::vector<int>{0, 1}));
    EXPECT_EQ(ui.askedFiles.back(), Fixture("u8_stereo.wav"));

    // Cancelled: nothing read, nothing said, the last choice kept.
    ui.answer = kChannelCancelled;
    const Samples before = SamplesOf(wave);
    EXPECT_FALSE(wave.Load(Fixture("s16_stereo.wav")));
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(SamplesOf(wave), before);
    EXPECT_EQ(WaveSignal::LastChannel, 1);
    ui.answer.reset();

    // A mono file asks nothing and sets the last choice back to the left.
    ASSERT_TRUE(wave.Load(Fixture("u8_mono.wav")));
    EXPECT_EQ(WaveSignal::LastChannel, 0);
    EXPECT_EQ(ui.proposals.size(), 3u);

    // An answer that is no channel of the file is refused.
    ui.answer = 7;
    EXPECT_FALSE(wave.Load(Fixture("s16_stereo.wav")));
    EXPECT_EQ(ui.messages, (std::vector<std::string>{"Can not load " + Fixture("s16_stereo.wav") +
                                                     ": there is no channel 8 among its 2"}));
    EXPECT_EQ(SamplesOf(wave), (Samples{-32768, 0, 32512}));
}

TEST_F(WaveTest, FilesOfMoreChannelsAskForOneOfThem) {
    WaveSignal::LastChannel = 1;
    const std::string bytes("\x00\x50\x60\x70\xff\x10\x20\x30", 8);
    const std::string path = WriteFile("quad.wav", PcmFile(4, 8000, 8, bytes));
    WaveSignal wave;
    ui.answer = 2;
    ASSERT_TRUE(wave.Load(path));
    EXPECT_EQ(SamplesOf(wave), (Samples{(0x60 - 128) * 256, (0x20 - 128) * 256}));
    EXPECT_EQ(WaveSignal::LastChannel, 2);
    EXPECT_EQ(ui.proposals, std::vector<int>{1});
    EXPECT_EQ(ui.channelCounts, std::vector<int>{4});

    // Closed without an answer: the last choice again.
    ui.answer.reset();
    ASSERT_TRUE(wave.Load(path));
    EXPECT_EQ(SamplesOf(wave), (Samples{(0x60 - 128) * 256, (0x20 - 128) * 256}));
    // A last choice that is no channel of the next file comes as its last
    // channel, so that the question proposes the first.
    ASSERT_TRUE(wave.Load(Fixture("s16_stereo.wav")));
    EXPECT_EQ(ui.proposals, (std::vector<int>{1, 2, 1}));
}

TEST_F(WaveTest, FloatSamplesAreClampedAndNotANumberIsSilence) {
    std::string data;
    for (float v : {1.5f, -2.0f, std::numeric_limits<float>::quiet_NaN(), 0.25f,
                    -std::numeric_limits<float>::infinity(), 1e-6f}) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        data += Le32(bits);
    }
    WaveSignal wave;
    ASSERT_TRUE(
        wave.Load(WriteFile("f.wav", Riff(FmtChunk(3, 1, 8000, 32) + Chunk("data", data)))));
    EXPECT_EQ(SamplesOf(wave), (Samples{32767, -32768, 0, 8192, -32768, 0}));

    // The same bytes with tag 1 are 32-bit integers.
    ASSERT_TRUE(wave.Load(WriteFile("i.wav", PcmFile(1, 8000, 32, Le32(0x12345678)))));
    EXPECT_EQ(SamplesOf(wave), (Samples{0x1234}));
}

// The extensible format record: the 18-byte record with ExtraSize 22, valid
// bits, channel mask and the subformat GUID, whose first field is `coding`.
std::string ExtensibleChunk(uint16_t channels, uint16_t bits, uint32_t coding,
                            const std::string& guidTail) {
    const uint16_t align = static_cast<uint16_t>(channels * (bits / 8));
    return Chunk("fmt ", Le16(0xFFFE) + Le16(channels) + Le32(8000) + Le32(8000 * align) +
                             Le16(align) + Le16(bits) + Le16(22) + Le16(bits) + Le32(4) +
                             Le32(coding) + guidTail);
}

const std::string kStandardTail("\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 12);

std::string FloatBytes(std::initializer_list<float> values) {
    std::string bytes;
    for (float v : values) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        bytes += Le32(bits);
    }
    return bytes;
}

struct CodingCase {
    const char* name;
    std::string fmt;
    std::string data;
    std::optional<Samples> expected; // none: refused with `message`; empty: as sox decodes it
    std::string message;             // behind "Can not load PATH: "
};

class WaveCoding : public WaveTest, public ::testing::WithParamInterface<CodingCase> {};

TEST_P(WaveCoding, ReadsIntegersAndFloatsAndRefusesTheRest) {
    const CodingCase& c = GetParam();
    WaveSignal wave;
    ui.answer = 0;
    const std::string path = WriteFile("coded.wav", Riff(c.fmt + Chunk("data", c.data)));
    const bool loaded = wave.Load(path);
    if (c.expected) {
        EXPECT_TRUE(loaded);
        EXPECT_EQ(SamplesOf(wave), c.expected->empty() ? SoxDecode(path, 1) : *c.expected);
        EXPECT_TRUE(ui.messages.empty());
    } else {
        EXPECT_FALSE(loaded);
        EXPECT_EQ(ui.messages, std::vector<std::string>{"Can not load " + path + ": " + c.message});
        EXPECT_TRUE(ui.askedFiles.empty()) << "no channel question for a refused file";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Codings, WaveCoding,
    ::testing::Values(
        CodingCase{"ExtensiblePcm", ExtensibleChunk(1, 16, 1, kStandardTail),
                   Samples16({1, -2, 300}), Samples{1, -2, 300}, ""},
        CodingCase{"ExtensibleFloat", ExtensibleChunk(1, 32, 3, kStandardTail),
                   FloatBytes({0.5f, -0.25f}), Samples{16384, -8192}, ""},
        // Through libsndfile, as sox decodes them.
        CodingCase{"ExtensibleALaw", ExtensibleChunk(2, 8, 6, kStandardTail), "\x01\x02\xd5\x55",
                   Samples{}, ""},
        CodingCase{"ALaw", FmtChunk(6, 2, 8000, 8), "\x01\x02\x80\x7f", Samples{}, ""},
        CodingCase{"MuLaw", FmtChunk(7, 1, 8000, 8), "\x01\xff\x80", Samples{}, ""},
        CodingCase{"ExtensibleOtherSubformat", ExtensibleChunk(1, 16, 1, std::string(12, '\x11')),
                   Samples16({1}), std::nullopt,
                   "a wave file of 1 channel of 16-bit extensible-format samples in frames of 2 "
                   "bytes (File contains data in an unimplemented format.)"},
        CodingCase{"ExtensibleWithoutItsExtension", FmtChunk(0xFFFE, 1, 8000, 16), Samples16({1}),
                   std::nullopt,
                   "a wave file of 1 channel of 16-bit extensible-format samples in frames of 2 "
                   "bytes (File contains data in an unimplemented format.)"},
        CodingCase{"AdpcmWithoutItsBlocks", FmtChunk(2, 1, 8000, 4), "\x01", std::nullopt,
                   "a wave file of 1 channel of 4-bit ADPCM samples in frames of 0 bytes (Error in "
                   "WAV/W64/RF64 file. Malformed 'fmt ' chunk.)"},
        CodingCase{"SixteenBitFloat", FmtChunk(3, 1, 8000, 16), "\x01\x02", std::nullopt,
                   "a wave file of 1 channel of 16-bit float samples in frames of 2 bytes: float "
                   "samples have 32 or 64 bits"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(WaveTest, ChunksBeforeTheDataAreSkippedByTheTagSearch) {
    const std::string fmt = FmtChunk(1, 1, 8000, 16);
    const std::string list = Chunk("LIST", "INFOISFT" + Le32(6) + std::string("tool\0\0", 6));
    WaveSignal wave;
    ASSERT_TRUE(
        wave.Load(WriteFile("list.wav", Riff(fmt + list + Chunk("data", Samples16({5, -6}))))));
    EXPECT_EQ(SamplesOf(wave), (Samples{5, -6}));

    // "data" inside an earlier chunk is the first occurrence: the length and
    // the samples are read from behind it.
    const std::string text =
        Chunk("LIST", "INFOICMT" + Le32(12) + "data" + Le32(4) + Samples16({7, 8}));
    ASSERT_TRUE(
        wave.Load(WriteFile("text.wav", Riff(fmt + text + Chunk("data", Samples16({5, -6}))))));
    EXPECT_EQ(SamplesOf(wave), (Samples{7, 8}));
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(WaveTest, TagTextInTheRiffLengthIsNoTag) {
    for (const char* length : {"data", "fmt "}) {
        SCOPED_TRACE(length);
        const std::string bytes = std::string("RIFF") + length + "WAVE" + FmtChunk(1, 1, 8000, 16) +
                                  Chunk("data", Samples16({4, 5}));
        WaveSignal wave;
        ASSERT_TRUE(wave.Load(WriteFile("riff.wav", bytes)));
        EXPECT_EQ(SamplesOf(wave), (Samples{4, 5}));
    }
}

// Puts "data" at byte `offset` of the file, behind a padding chunk.
std::string DataTagAt(size_t offset) {
    const std::string head = "RIFF" + Le32(0) + "WAVE" + FmtChunk(1, 1, 8000, 16);
    const size_t padding = offset - head.size() - 8;
    return head + Chunk("JUNK", std::string(padding, 'x')) + DataChunk(2, Samples16({9}));
}

// A tag search beyond the first 8000 bytes is left to libsndfile, which
// walks the chunks: a well-formed file still reads, a broken one is refused.
TEST_F(WaveTest, TagsBeyondTheFirst8000BytesAreLeftToTheLibrary) {
    WaveSignal wave;
    EXPECT_TRUE(wave.Load(WriteFile("in.wav", DataTagAt(7996))));
    EXPECT_EQ(SamplesOf(wave), (Samples{9}));
    EXPECT_TRUE(wave.Load(WriteFile("late.wav", DataTagAt(8998))));
    EXPECT_EQ(SamplesOf(wave), (Samples{9}));

    // A chunk of odd length without its pad byte hides the data chunk.
    const std::string broken = WriteFile("broken.wav", DataTagAt(7997));
    EXPECT_FALSE(wave.Load(broken));
    EXPECT_EQ(ui.messages,
              (std::vector<std::string>{"Can not load " + broken +
                                        ": Error in WAV file. No 'data' chunk marker."}));
    EXPECT_EQ(ui.titles, (std::vector<std::string>{"Error"}));
    EXPECT_EQ(SamplesOf(wave), (Samples{9}));
}

TEST_F(WaveTest, UnusableFilesAreRefusedAndKeepTheOldSamples) {
    const std::string fmt = FmtChunk(1, 1, 8000, 16);
    const std::vector<std::pair<std::string, std::string>> files = {
        {"empty.wav", ""},
        {"nofmt.wav", "RIFF" + Le32(0) + "WAVE" + Chunk("data", Samples16({1}))},
        {"nodata.wav", Riff(fmt)},
        {"zero.wav", Riff(fmt + DataChunk(0, Samples16({1, 2})))},
        {"nolength.wav", Riff(fmt) + "data"},
        {"shortfmt.wav", "data" + Le32(2) + Samples16({1}) + "fmt " + Le32(16) + "\x01"},
    };
    WaveSignal wave;
    ASSERT_TRUE(wave.Load(Fixture("u8_mono.wav")));
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        ui.messages.clear();
        const std::string path = WriteFile(name, bytes);
        EXPECT_FALSE(wave.Load(path));
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].rfind("Can not load " + path + ": ", 0), 0u) << ui.messages[0];
        EXPECT_EQ(SamplesOf(wave), (Samples{-32768, 0, 32512}));
    }
    ui.messages.clear();
    EXPECT_FALSE(wave.Load(TempPath("missing.wav")));
    EXPECT_FALSE(wave.Load(TempPath("")));
    EXPECT_EQ(ui.messages.size(), 2u);
    // An empty name is the dialog's cancel: nothing to report.
    EXPECT_FALSE(wave.Load(""));
    EXPECT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(wave.GetCount(), 3);
}

struct LengthCase {
    const char* name;
    int32_t declared;
    Samples present;
    std::string tail; // bytes behind the whole samples
    Samples expected;
};

class WaveLength : public WaveTest, public ::testing::WithParamInterface<LengthCase> {};

// Only the frames that the file holds are read; a declared length never
// sizes an allocation.
TEST_P(WaveLength, ReadsTheFramesThatAreThere) {
    const LengthCase& c = GetParam();
    const std::string file =
        WriteFile("len.wav", Riff(FmtChunk(1, 1, 8000, 16) +
                                  DataChunk(c.declared, Samples16(c.present) + c.tail)));
    WaveSignal wave;
    g_largestAllocation = 0;
    g_trackAllocations = true;
    const bool loaded = wave.Load(file);
    g_trackAllocations = false;
    EXPECT_EQ(loaded, !c.expected.empty());
    EXPECT_EQ(SamplesOf(wave), c.expected);
    EXPECT_LT(g_largestAllocation, 1u << 20);
    // Nothing read: said once, with the reason.
    EXPECT_EQ(ui.messages.size(), c.expected.empty() ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Files, WaveLength,
    ::testing::Values(LengthCase{"LongerThanTheFile", 200, {1, 2, 3}, "", {1, 2, 3}},
                      LengthCase{"HalfFrameAtTheEnd", 7, {1, 2, 3}, "\x04", {1, 2, 3}},
                      // 60 bytes in all.
                      LengthCase{"TwoGigabytesDeclared",
                                 INT32_MAX,
                                 {1, 2, 3, 4, 5, 6, 7, 8},
                                 "",
                                 {1, 2, 3, 4, 5, 6, 7, 8}},
                      LengthCase{"ShorterThanTheFile", 4, {1, 2, 3}, "", {1, 2}},
                      LengthCase{"BelowOneFrame", 1, {1, 2}, "", {}},
                      // A length of 2^32 - 4 bytes, as stored; what recorders that
                      // do not know the length write.
                      LengthCase{"LongestUnsigned", -4, {1, 2}, "", {1, 2}},
                      LengthCase{"NoFrameInTheFile", 100, {}, "", {}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(WaveTest, HeaderReaderFillsTheRecordAndTheOffset) {
    WaveFormat f;
    int offset = -1;
    EXPECT_EQ(ReadWaveHeader(Fixture("s24_mono.wav"), f, offset), 21);
    EXPECT_EQ(offset, 80);
    EXPECT_EQ(f.FormatTag, 0xfffe);
    EXPECT_EQ(f.Channels, 1);
    EXPECT_EQ(f.SampleRate, 48000u);
    EXPECT_EQ(f.ByteRate, 144000u);
    EXPECT_EQ(f.BlockAlign, 3);
    EXPECT_EQ(f.BitsPerSample, 24);
    EXPECT_EQ(f.ExtraSize, 22);
    EXPECT_EQ(ReadWaveHeader(Fixture("missing.wav"), f, offset), 0);
}

} // namespace
