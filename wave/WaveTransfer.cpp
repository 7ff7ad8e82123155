/*
 * Moves samples between audio files and blocks of doubles on the 16-bit scale. Reading opens a
 * WaveReader, collects the samples in a local object and hands them over only when that succeeded.
 * Writing derives the rate from the interval, fixes one encoding for the whole block, and lets
 * WriteAudioFile fetch the encoded samples piece by piece through a callback. The functions that
 * return bool run the throwing ones through Reported, which turns a TWaveError into a message box.
 */
#include "wave/WaveTransfer.h"

#include "platform/Assert.h"
#include "platform/Numbers.h"
#include "platform/RunControl.h"
#include "platform/Text.h"
#include "platform/UserInterface.h"
#include "signal/Block.h"
#include "signal/DataManager.h"
#include "wave/BlockScaling.h"
#include "wave/SampleEncoding.h"
#include "wave/WaveBlockReader.h"
#include "wave/WaveChannel.h"
#include "wave/WaveError.h"
#include "wave/WaveReader.h"
#include "wave/WaveWriter.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace {

void Report(const std::string& text) {
    UserInterface().ShowMessage(text, kErrorTitle);
}

// Runs `transfer`, which returns a note; false, after its message, when it
// threw TWaveError (without one when the user cancelled), else true after
// showing the note when there is one.
template <typename Transfer> bool Reported(Transfer transfer) {
    // Only the two wave exceptions are handled here. Others, such as the RunStopped of a polled
    // stop, pass through to the caller without a message.
    std::string note;
    try {
        note = transfer();
    } catch (const TWaveCancelled&) {
        return false;
    } catch (const TWaveError& e) {
        Report(e.what());
        return false;
    }
    if (!note.empty())
        UserInterface().ShowMessage(note, kNoteTitle);
    return true;
}

} // namespace

// Both tests are written as negations so that an interval that is not a number also gives 0. The
// range is checked before the cast, since converting a double outside the range of int is
// undefined. An interval of 0.001234 gives 810.37 and so 810; an interval of 3 gives 0.33, which
// rounds to 0 and is refused.
int BlockSampleRate(const Block& block) {
    const double interval = block.Interval();
    if (!(interval > 0.0))
        return 0;
    const double rate = std::round(1.0 / interval);
    if (!(rate >= 1.0 && rate <= INT_MAX))
        return 0;
    return static_cast<int>(rate);
}

namespace {

// Without content the file is opened by name; with it, a descriptor of 0 or more takes precedence
// over the bytes in memory. Only opening by name gets the run control, because only there may a
// stream have to be waited for.
void OpenReader(WaveReader& reader, const std::string& fileName, TRunControl* control,
                const WaveContent* content) {
    if (content == nullptr)
        reader.Open(fileName, control);
    else if (content->descriptor >= 0)
        reader.OpenDescriptor(content->descriptor, content->start, fileName);
    else
        reader.OpenBytes(content->data, content->size, fileName);
}

} // namespace

std::string ReadWaveBlock(const std::string& fileName, Block& block, TRunControl* control,
                          const WaveContent* content) {
    WaveReader reader;
    OpenReader(reader, fileName, control, content);
    // The question needs the number of channels, which is known once the reader is open.
    // Cancelling it leaves by an exception, before the block is touched.
    const int channel = AskChannel(fileName, reader.Channels());
    // Read aside, so that a stop or a failure leaves the block as it was.
    Block read;
    if (!ReadWaveIntoBlock(reader, channel, read, control))
        throw TWaveError("Can not load " + fileName + ": not a single frame could be read",
                         fileName);
    // The first change to the caller's block, made after the last step that reports a failed read.
    block.Swap(read);
    return reader.DamageNote();
}

WaveFrames ReadWaveFrames(const std::string& fileName, TRunControl* control,
                          const WaveContent* content) {
    WaveReader reader;
    OpenReader(reader, fileName, control, content);
    WaveFrames frames;
    frames.channels = reader.Channels();
    frames.rate = reader.SampleRate();
    const size_t width = static_cast<size_t>(frames.channels);
    const int count = reader.FrameCount();
    // Sized for the frames the reader announces, with the values left uninitialised; the loop
    // fills them from the front.
    frames.samples.resize(static_cast<size_t>(count) * width);
    int done = 0;
    // A piece holds about 131072 values whatever the number of channels, for example 65536 stereo
    // frames. The lower bound of 1 keeps the loop advancing if there are more channels than that.
    const int piece = std::max(1, (1 << 17) / frames.channels);
    while (done < count) {
        PollRun(control, done, count);
        // done counts frames while the vector counts values, so the target is done * width: after
        // 65536 stereo frames the next piece starts at value 131072.
        const int got = reader.Read(frames.samples.data() + static_cast<size_t>(done) * width,
                                    std::min(piece, count - done), kAllChannels);
        // The data ended before the announced count; the frames read so far are kept.
        if (got == 0)
            break;
        done += got;
    }
    if (done == 0)
        throw TWaveError("Can not load " + fileName + ": not a single frame could be read",
                         fileName);
    // Cuts off the tail that no read has filled, so that Count() matches the frames really read.
    frames.samples.resize(static_cast<size_t>(done) * width);
    frames.note = reader.DamageNote();
    return frames;
}

bool ImportWaveFile(const std::string& fileName, Block& block, TRunControl* control) {
    return Reported([&] { return ReadWaveBlock(fileName, block, control); });
}

std::string LoadWaveBlockAs(TDataManager& registry, const std::string& fileName,
                            const std::string& name, TRunControl* control,
                            const WaveContent* content) {
    auto signal = std::make_unique<TBlock>(0, 1.0, "sec");
    std::string note = ReadWaveBlock(fileName, signal->GetBlock(), control, content);
    // The registry takes ownership here, after the file has been read. If reading throws, the
    // unique_ptr frees the signal and a registered signal of the same name stays.
    registry.AddSignal(signal.release(), name);
    return note;
}

bool LoadWaveFileAs(TDataManager& registry, const std::string& fileName, const std::string& name,
                    TRunControl* control) {
    return Reported([&] { return LoadWaveBlockAs(registry, fileName, name, control); });
}

bool LoadWaveFile(TDataManager& registry, const std::string& fileName, std::string* newName,
                  TRunControl* control) {
    const std::string name = registry.MakeUniqueName("data");
    if (!LoadWaveFileAs(registry, fileName, name, control))
        return false;
    // The caller's string is written only after a successful load, so a failed one leaves it
    // unchanged.
    if (newName != nullptr)
        *newName = name;
    return true;
}

namespace {

[[noreturn]] void SaveFails(const std::string& fileName, const std::string& why) {
    throw TWaveError("Can not save to " + fileName + ": " + why, fileName);
}

// The smallest and largest of all samples (not only the default range):
// what a file of the samples as they are must hold.
// Not a number counts as not finite.
std::pair<double, double> AllExtremes(const Block& block) {
    // Needs at least one sample; WriteWaveBlock refuses an empty block before it gets here.
    const double* data = block.Data();
    double low = data[0];
    double high = data[0];
    for (int i = 1; i < block.GetSize(); ++i) {
        // A value that differs from itself is not a number. Once taken up it stays, because later
        // comparisons with it are false: 1, NaN, 5 ends with both extremes NaN, which the caller's
        // isfinite test then catches.
        low = data[i] < low || data[i] != data[i] ? data[i] : low;
        high = data[i] > high || data[i] != data[i] ? data[i] : high;
    }
    return {low, high};
}

// How the samples of `block` become those of the file; throws when they do
// not fit.
SampleEncoding ChooseEncoding(const Block& block, const std::string& fileName,
                              const WaveSaveOptions& options) {
    SampleEncoding encoding{options.format, 1.0, options.normalize};
    if (options.normalize) {
        // An all-zero block is saved as silence; a scale of 0 for any other
        // block means its peak is not finite.
        const double scale = FullScaleFactor(block);
        if (scale == 0.0) {
            // Finite extremes mean the block is silent, and the factor stays 0, which writes
            // zeros.
            const BlockExtremes extremes = block.MinMax(0, -1);
            if (!std::isfinite(extremes.dMax) || !std::isfinite(extremes.dMin))
                SaveFails(fileName, "the signal holds values that are not finite");
        }
        // FullScaleFactor brings the peak to 32767; dividing by that and multiplying by the
        // format's full scale brings it to the format's own limit. With a peak of 2 the scale is
        // 16383.5, and for 24 bits the factor becomes 4194303.5, so the peak lands on 8388607.
        encoding.factor = scale / 32767.0 * FullScale(options.format);
        // The 16-bit factor exactly as the wave object scales.
        if (options.format == WaveSampleFormat::Pcm16)
            encoding.factor = scale;
        return encoding;
    }
    // Here the samples keep their values, so one outside the default range counts too.
    const auto [low, high] = AllExtremes(block);
    if (!std::isfinite(low) || !std::isfinite(high))
        SaveFails(fileName, "the signal holds values that are not finite");
    if (options.format == WaveSampleFormat::Float32) {
        // Brings the 16-bit scale to the usual float range, so 16384 becomes 0.5. Larger values
        // are not refused, since a float can hold magnitudes above 1.
        encoding.factor = 1.0 / 32768.0;
        return encoding;
    }
    // On the 16-bit scale, 24 bits reach up to 32767 + 255 / 256.
    const bool deep = options.format == WaveSampleFormat::Pcm24;
    encoding.factor = deep ? 256.0 : 1.0;
    const double top = deep ? 32767.0 + 255.0 / 256.0 : 32767.0;
    // Half of one step of the format, measured on the 16-bit scale, is the margin that rounding
    // can absorb. For 16 bits 32767.4 passes and becomes 32767, while 32767.5 is refused because
    // it would round up to 32768.
    const double step = deep ? 1.0 / 512.0 : 0.5;
    if (low < -32768.0 - step || high >= top + step)
        SaveFails(fileName,
                  Format("the signal reaches %s, beyond the %d-bit range -32768 .. %s; save it "
                         "normalised%s",
                         FormatG(low < -32768.0 - step ? low : high).c_str(), deep ? 24 : 16,
                         FormatG(top).c_str(), deep ? " or as float" : ", or as 24-bit or float"));
    return encoding;
}

} // namespace

std::optional<WaveContainer> ContainerOfFileName(const std::string& fileName) {
    // The length is compared first, because the subtraction of sizes would wrap around for a name
    // shorter than the extension.
    const auto ends = [&](std::string_view tail) {
        return fileName.size() >= tail.size() &&
               SameText(std::string_view(fileName).substr(fileName.size() - tail.size()), tail);
    };
    if (ends(".wav"))
        return WaveContainer::Wav;
    if (ends(".flac"))
        return WaveContainer::Flac;
    return std::nullopt;
}

std::string WriteWaveBlock(const Block& block, const std::string& fileName,
                           const WaveSaveOptions& options, TRunControl* control, int channels,
                           std::vector<unsigned char>* memory) {
    // The block must hold whole frames: 7 samples cannot be split over 2 channels.
    TONDRA_ASSERT(channels >= 1 && channels <= 65535 && block.GetSize() % channels == 0);
    if (block.GetSize() == 0)
        throw TWaveError("Can not save an empty signal to " + fileName, fileName);
    const int rate = BlockSampleRate(block);
    if (rate == 0)
        SaveFails(fileName, Format("the interval %s gives no sample rate",
                                   FormatG(block.Interval()).c_str()));
    // Settled before WriteAudioFile runs, so a signal that is refused never causes a file to be
    // created.
    const SampleEncoding encoding = ChooseEncoding(block, fileName, options);
    // The samples go to the file piece by piece, without a second copy of
    // the signal.
    const int count = block.GetSize();
    // Only the buffer that suits the format gets room. WriteAudioFile asks for at most kWorkPiece
    // samples at a time and never more than remain, so the smaller of the two sizes is enough.
    std::vector<int32_t> ints;
    std::vector<float> floats;
    (options.format == WaveSampleFormat::Float32 ? floats.resize(std::min(kWorkPiece, count))
                                                 : ints.resize(std::min(kWorkPiece, count)));
    WriteAudioFile(
        fileName, {options.container, options.format, static_cast<uint32_t>(rate), channels}, count,
        [&](int done, int n) {
            // Each call overwrites the same buffers, so the returned pointers hold good only until
            // the next piece is requested.
            EncodeSamples(block.Data() + done, n, encoding, ints.data(), floats.data());
            return WavePiece{ints.data(), floats.data()};
        },
        control, memory);
    const double exact = 1.0 / block.Interval();
    // The tolerance is relative, because the reciprocal of a stored 1 / rate may miss the integer
    // by a rounding error. At 44100 Hz it allows about 0.00004 Hz, whereas 810.373 against 810 is
    // a real difference and yields the note.
    if (std::fabs(exact - rate) > 1e-9 * rate)
        return Format("Saved %s at %d Hz: the interval %s gives %s Hz, rounded", fileName.c_str(),
                      rate, FormatG(block.Interval()).c_str(), FormatG(exact).c_str());
    return {};
}

bool SaveWaveFileAs(const Block& block, const std::string& fileName, const WaveSaveOptions& options,
                    TRunControl* control) {
    // Leaves channels and memory at their defaults, so the block is taken as one channel and goes
    // to the named file.
    return Reported([&] { return WriteWaveBlock(block, fileName, options, control); });
}

bool SaveWaveFile(const Block& block, const std::string& fileName, TRunControl* control) {
    return SaveWaveFileAs(block, fileName, WaveSaveOptions{}, control);
}
