// Writing wave files: the 44-byte header, the scaling of a block into 16-bit
// samples, and saves that fail without destroying the old file.
#include "WaveTestSupport.h"

#include "signal/Block.h"
#include "wave/WaveSignal.h"

#include <csignal>
#include <filesystem>
#include <functional>
#include <limits>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Samples = std::vector<int16_t>;

// Copies the values in order and leaves the block's other fields as the constructor set them. An
// empty vector gives a block of size 0, which the "Empty" scaling case relies on.
Block MakeBlock(const std::vector<double>& values) {
    Block b(static_cast<int>(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        b.At(static_cast<int>(i)) = values[i];
    return b;
}

// The peak of the block is 1, so it maps to 32767, and 0.5 gives 16383.5, which is cut to 16383
// and not rounded up. The scale is symmetric: -1 becomes -32767, not -32768.
TEST_F(WaveTest, SavedFileHoldsTheHeaderAndScaledSamplesByteForByte) {
    const Block block = MakeBlock({0, 0.5, -1});
    WaveSignal wave;
    wave.Allocate(block.GetSize());
    ASSERT_TRUE(wave.FromBlock(block, 8000));
    const std::string path = TempPath("example.wav");
    ASSERT_TRUE(wave.Save(path));

    // The RIFF length counts what follows it: 4 bytes of "WAVE", 24 of format chunk, 8 of data
    // header and 6 of samples make 42. The byte rate is 8000 * 2 = 16000.
    const std::string expected = "RIFF" + Le32(42) + "WAVEfmt " + Le32(16) + Le16(1) + Le16(1) +
                                 Le32(8000) + Le32(16000) + Le16(2) + Le16(16) + "data" + Le32(6) +
                                 Samples16({0, 16383, -32767});
    EXPECT_EQ(ReadFile(path), expected);

    WaveSignal back;
    ASSERT_TRUE(back.Load(path));
    EXPECT_EQ(SamplesOf(back), (Samples{0, 16383, -32767}));
    EXPECT_EQ(back.GetSampleRate(), 8000);
    EXPECT_TRUE(ui.messages.empty());
    // The listing also shows that Save left no temporary beside its result.
    EXPECT_EQ(FolderContents(), (std::vector<std::string>{"example.wav"}));
}

// No FromBlock runs here, so no scaling may touch the samples. The comparison covers the header
// too, so it needs a source file laid out just as Save writes it.
TEST_F(WaveTest, LoadedSamplesAreSavedUnchanged) {
    WaveSignal wave;
    ASSERT_TRUE(wave.Load("/usr/share/sounds/alsa/Front_Center.wav"));
    const std::string path = TempPath("copy.wav");
    ASSERT_TRUE(wave.Save(path));
    EXPECT_EQ(ReadFile(path), ReadFile("/usr/share/sounds/alsa/Front_Center.wav"));
}

// A rate whose bytes spell "data" sits where the reader searches for tags.
TEST_F(WaveTest, RatesThatSpellATagReadBack) {
    WaveSignal wave;
    wave.Allocate(2);
    // Stored low byte first, this value becomes 64 61 74 61, the letters "data". Its double, the
    // byte rate, still fits in 32 unsigned bits.
    wave.SetFormat(0x61746164);
    const std::string path = TempPath("rate.wav");
    ASSERT_TRUE(wave.Save(path));
    WaveSignal back;
    ASSERT_TRUE(back.Load(path));
    EXPECT_EQ(back.GetSampleRate(), 0x61746164);
    EXPECT_EQ(back.GetCount(), 2);
}

// `count` is the number of samples allocated and may differ from the block's size. `scaled` is the
// result expected from FromBlock, and `expected` holds the samples afterwards, whether or not it
// succeeded.
struct ScaleCase {
    const char* name;
    std::vector<double> block;
    TDomain domain;
    int count;
    bool scaled;
    Samples expected;
};

class WaveFromBlock : public WaveTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(WaveFromBlock, ScalesThePeakToFullRange) {
    const ScaleCase& c = GetParam();
    Block block = MakeBlock(c.block);
    block.Domain() = c.domain;
    WaveSignal wave;
    wave.Allocate(c.count);
    // The checks below run for refused blocks too: FromBlock then returns false and leaves
    // silence, yet the sample rate is set all the same.
    EXPECT_EQ(wave.FromBlock(block, 22050), c.scaled);
    EXPECT_EQ(SamplesOf(wave), c.expected);
    EXPECT_EQ(wave.GetSampleRate(), 22050);
}

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Samples are value * 32767 / peak with the fraction cut: for a peak of 4, 1 gives 8191.75 and so
// 8191. In the power spectrum the first half has peak 2, so the 8 in the second half would give
// 131068 and is clamped to 32767. A NaN after the first value does not disturb the peak and
// becomes 0. For the tiny peak, 32767 / 4e-320 overflows to infinity, so the scale factor can not
// be computed on its own first.
INSTANTIATE_TEST_SUITE_P(
    Blocks, WaveFromBlock,
    ::testing::Values(
        ScaleCase{"NegativePeak", {1, -4, 2}, dmTime, 3, true, {8191, -32767, 16383}},
        ScaleCase{"AllZeros", {0, 0}, dmTime, 2, false, {0, 0}},
        ScaleCase{"Empty", {}, dmTime, 2, false, {0, 0}},
        // Sample i comes from block value i mod size.
        ScaleCase{
            "Repeats",
            {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
            dmTime,
            13,
            true,
            {3276, 6553, 9830, 13106, 16383, 19660, 22936, 26213, 29490, 32767, 3276, 6553, 9830}},
        // The peak of a power spectrum comes from its first half only.
        ScaleCase{"PowerSpectrum", {1, 2, 0, 8}, dmPower, 4, true, {16383, 32767, 0, 32767}},
        ScaleCase{"InfinitePeak", {kInf, 1}, dmTime, 2, false, {0, 0}},
        ScaleCase{"NotANumberFirst", {kNaN, 1}, dmTime, 2, false, {0, 0}},
        ScaleCase{"NotANumberLater", {1, kNaN}, dmTime, 2, true, {32767, 0}},
        ScaleCase{"TinyPeak", {0, 4e-320, -4e-320}, dmTime, 3, true, {0, 32767, -32767}}),
    [](const auto& p) { return std::string(p.param.name); });

// A rate of 0 falls back to 44100. The second call then has to replace each field that depends on
// the rate: 8000 frames of 2 bytes give a byte rate of 16000.
TEST_F(WaveTest, SetFormatDescribesSixteenBitMono) {
    WaveSignal wave;
    wave.SetFormat(0);
    EXPECT_EQ(wave.GetSampleRate(), 44100);
    wave.SetFormat(8000);
    const WaveFormat& f = wave.Format();
    EXPECT_EQ(f.FormatTag, 1);
    EXPECT_EQ(f.Channels, 1);
    EXPECT_EQ(f.SampleRate, 8000u);
    EXPECT_EQ(f.ByteRate, 16000u);
    EXPECT_EQ(f.BlockAlign, 2);
    EXPECT_EQ(f.BitsPerSample, 16);
    EXPECT_EQ(f.ExtraSize, 0);
}

// Limits the size of any file this process writes while it lives, so that a
// write fails half-way as on a full disk.
class FileSizeLimit {
public:
    // Going past the limit raises SIGXFSZ, which by default ends the process, so it is ignored
    // before the limit drops. The write then fails with EFBIG instead. Just the soft limit is
    // lowered, because raising a hard limit again needs privileges.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Undone in reverse order, so that the low limit is gone before the signal can end the process
    // again.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old;
    void (*m_oldHandler)(int);
};

TEST_F(WaveTest, FailedSaveLeavesTheOldFileAndNoTemporary) {
    const std::string path = WriteFile("old.wav", "old content");
    WaveSignal wave;
    // 100000 samples need 200044 bytes, far more than the 4096 allowed below.
    wave.Allocate(100000);
    wave.SetFormat(8000);
    {
        // The limit holds for the whole process, so the inner scope confines it to this one save.
        FileSizeLimit limit(4096);
        EXPECT_FALSE(wave.Save(path));
    }
    // The message names the target the caller asked for, not a temporary file, and ends with the
    // system's text for EFBIG.
    EXPECT_EQ(ui.messages,
              (std::vector<std::string>{"Can not write " + path + ": File too large"}));
    EXPECT_EQ(ReadFile(path), "old content");
    EXPECT_EQ(FolderContents(), (std::vector<std::string>{"old.wav"}));
}

// Saving through a symbolic link must replace the file it points to. Renaming a temporary onto the
// link itself would turn the link into a plain file and leave the old content behind it.
TEST_F(WaveTest, SaveReplacesAnExistingFileAndKeepsItsPermissions) {
    const std::string path = WriteFile("old.wav", "old content");
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    const std::string link = TempPath("link.wav");
    std::filesystem::create_symlink(path, link);
    WaveSignal wave;
    wave.Allocate(2);
    wave.SetFormat(8000);
    ASSERT_TRUE(wave.Save(link));
    // 44 header bytes and two samples of 2 bytes; the old content had 11 bytes.
    EXPECT_EQ(ReadFile(path).size(), 48u);
    // The longest name a file may have still leaves room for the temporary.
    const std::string longName = TempPath(std::string(251, 'n') + ".wav");
    // 251 letters and ".wav" make 255 bytes, the usual limit for one name. A temporary named by
    // adding a suffix to the target's name would be too long.
    ASSERT_TRUE(wave.Save(longName));
    std::filesystem::remove(longName);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(FolderContents(), (std::vector<std::string>{"link.wav", "old.wav"}));
}

// Runs `save` as a user who is not root (root may write any file); true when
// it reported success.
bool SavedWithoutRoot(const std::function<bool()>& save) {
    // Without root the save runs in this process. With root it runs in a forked child, so the test
    // itself keeps its rights; files the child writes are visible here, but messages it records
    // are not.
    if (geteuid() != 0)
        return save();
    const pid_t child = fork();
    if (child == 0) {
        // The group changes first, since after setuid the process may no longer change it. A
        // failed switch also counts as a failed save.
        const bool ok = setgid(65534) == 0 && setuid(65534) == 0 && save();
        // _exit skips the exit handlers and the flushing of stdio buffers copied from the parent,
        // so test output is not written twice.
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(WaveTest, ReadOnlyFileIsNotReplaced) {
    const std::string path = WriteFile("old.wav", "old content");
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    // With the folder open to everyone, the refusal must come from the file's own mode. A rename
    // needs write access to the folder and not to the file it replaces, so Save has to look at the
    // target itself.
    ASSERT_EQ(chmod(std::filesystem::path(path).parent_path().c_str(), 0777), 0);
    WaveSignal wave;
    wave.Allocate(2);
    wave.SetFormat(8000);
    EXPECT_FALSE(SavedWithoutRoot([&] { return wave.Save(path); }));
    EXPECT_EQ(ReadFile(path), "old content");
    EXPECT_EQ(FolderContents(), (std::vector<std::string>{"old.wav"}));
    // The same save in a writable file of that folder succeeds.
    EXPECT_TRUE(SavedWithoutRoot([&] { return wave.Save(TempPath("new.wav")); }));
}

TEST_F(WaveTest, SaveWhereNoFileCanBeCreatedReports) {
    WaveSignal wave;
    wave.Allocate(2);
    wave.SetFormat(8000);
    const std::string missing = TempPath("no/such/folder.wav");
    EXPECT_FALSE(wave.Save(missing));
    EXPECT_EQ(ui.messages, (std::vector<std::string>{"Can not create " + missing +
                                                     ": No such file or directory"}));

    // A folder in the target's place stays as it is.
    std::filesystem::create_directory(TempPath("folder.wav"));
    // The file inside shows that the folder was neither emptied nor replaced.
    WriteFile("folder.wav/inside", "x");
    EXPECT_FALSE(wave.Save(TempPath("folder.wav")));
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[1], "Can not create " + TempPath("folder.wav") + ": Is a directory");
    EXPECT_EQ(ReadFile(TempPath("folder.wav/inside")), "x");
    EXPECT_EQ(FolderContents(), (std::vector<std::string>{"folder.wav"}));
}

} // namespace
