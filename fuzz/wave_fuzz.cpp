// Feeds arbitrary bytes as an audio file to the header reader, to Load and
// to the block reader, through our own PCM reader or libsndfile, whichever
// takes the input. Both readings must agree, and whatever Load accepts must
// survive a save: the file written reads back to the same samples and rate.
#include "platform/Assert.h"
#include "platform/UserInterface.h"
#include "signal/Block.h"
#include "tests/support/RecordingUserInterface.h"
#include "wave/WaveBlockReader.h"
#include "wave/WaveChannel.h"
#include "wave/WaveError.h"
#include "wave/WaveFormat.h"
#include "wave/WaveReader.h"
#include "wave/WaveSignal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// In memory where possible: every accepted input is also saved, and a save
// waits for the disk.
std::string TempName(const char* what) {
    const std::string folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return folder + "/tondra-wave-fuzz-" + std::to_string(getpid()) + "-" + what + ".wav";
}

// The files of one input, removed when it is done: a fuzzer that stops
// (its time is up, or it is ended) leaves nothing behind.
struct InputFiles {
    std::string input = TempName("in");
    std::string output = TempName("out");
    ~InputFiles() {
        unlink(input.c_str());
        unlink(output.c_str());
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TRecordingUserInterface ui;
    ui.Clear();
    SetUserInterface(&ui);
    const InputFiles files;
    const std::string& input = files.input;
    const std::string& output = files.output;
    std::FILE* f = std::fopen(input.c_str(), "wb");
    if (f == nullptr)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    WaveFormat format;
    int offset = 0;
    const int length = ReadWaveHeader(input, format, offset);
    TONDRA_ASSERT(length == 0 || (offset >= 8 && offset <= kWaveHeaderSearchBytes + 4));

    // Either channel, by the input.
    ui.answer = size > 0 ? data[size - 1] & 1 : 0;
    WaveSignal wave;
    const bool loaded = wave.Load(input);
    Block block;
    bool readIntoBlock = false;
    try {
        WaveReader reader;
        reader.Open(input);
        TONDRA_ASSERT(reader.SampleRate() > 0 && reader.FrameCount() > 0);
        readIntoBlock = ReadWaveIntoBlock(reader, AskChannel(input, reader.Channels()), block);
    } catch (const TWaveError& e) {
        TONDRA_ASSERT(std::string(e.what()).rfind("Can not load " + input + ": ", 0) == 0);
    }
    if (readIntoBlock) {
        TONDRA_ASSERT(loaded && block.GetSize() == wave.GetCount());
        for (int i = 0; i < wave.GetCount(); ++i) {
            const double v = block.At(i);
            const int16_t expected = v != v          ? 0
                                     : v >= 32767.0  ? 32767
                                     : v <= -32768.0 ? -32768
                                                     : static_cast<int16_t>(std::floor(v));
            TONDRA_ASSERT(wave.Sample(i) == expected);
        }
    }
    if (loaded) {
        // Compressed formats may hold many more frames than bytes, never more
        // than the reader finds plausible.
        TONDRA_ASSERT(wave.GetCount() > 0 && static_cast<size_t>(wave.GetCount()) <=
                                                 std::max<size_t>(size, 1 << 16) * 256);
        if (wave.Save(output)) {
            WaveSignal back;
            TONDRA_ASSERT(back.Load(output));
            TONDRA_ASSERT(back.GetCount() == wave.GetCount());
            TONDRA_ASSERT(back.GetSampleRate() == wave.GetSampleRate());
            for (int i = 0; i < wave.GetCount(); ++i)
                TONDRA_ASSERT(back.Sample(i) == wave.Sample(i));
        }
    }
    return 0;
}
