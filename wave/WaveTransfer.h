#pragma once
// Moving signals between blocks and wave files: what the signal window's
// Import, Load and Save buttons do, and what tondra-run's --import and
// --export options do, without any window.
//
// The functions that return bool report their failures through
// UserInterface().ShowMessage (title "Error"), once each, and return false;
// the others throw them as TWaveError. A failed call changes nothing: no
// block, no registry entry and no existing file is touched. A file of
// several channels asks AskChannel which one to read, after it was found
// readable.
//
// Sample rate and interval are reciprocals: a block read from a file gets
// interval 1 / rate and unit "sec"; a file written from a block gets the
// rate BlockSampleRate(block).
//
// Reading and writing poll the run control they are given between pieces: a
// stop throws RunStopped and leaves every block, the registry and the file
// as they were. Only the thread running the session's work may call these.
#include "signal/Samples.h"
#include "wave/WaveWriter.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

class Block;
class TDataManager;
class TRunControl;

// The content of a file object: the `size` bytes of a whole file at `data`,
// which the caller keeps, or (`descriptor` >= 0) the regular file open on
// `descriptor` from byte `start` on, read through a copy of the descriptor.
struct WaveContent {
    const unsigned char* data = nullptr;
    size_t size = 0;
    int descriptor = -1;
    long long start = 0;
};

// The title of the box that says a saved file's rate was rounded, or that
// a file was read only up to its damage.
inline constexpr const char* kNoteTitle = "Note";

// 1 / interval rounded to the nearest integer; 0 when the interval is not
// positive or that rate lies outside 1 .. 2147483647.
int BlockSampleRate(const Block& block);

// Reads one channel of `fileName` into `block`: SetSize(count) (all
// attributes reset), unit "sec", interval 1 / rate, sample i = the
// channel's sample i on the 16-bit scale (-32768 .. 32767 for 16 bits;
// deeper samples keep every bit, see WaveDecoder.h). The caller keeps the
// block's name. Throws TWaveError; returns a note when libsndfile could not
// read the file to its end and the block holds the frames before the
// damage (WaveReader::DamageNote), else an empty text.
// With `content` (a Python file object's), the file is that content and
// `fileName` only names it in messages.
std::string ReadWaveBlock(const std::string& fileName, Block& block, TRunControl* control = nullptr,
                          const WaveContent* content = nullptr);

// The allocator of the frames: the signal model's sample arrays
// (signal/Samples.h), so that the frames of a long file get huge pages (a
// fault per 2 MiB instead of one per 4 KiB, most of the time of reading
// such a file) and count against the memory budget. A resized vector leaves
// its values uninitialised: the decoder writes every one of them, and
// zeroing gigabytes first would cost a pass over them.
template <typename T> struct UninitialisedAllocator {
    static_assert(std::is_same_v<T, double>, "sample arrays hold doubles");
    using value_type = T;
    T* allocate(std::size_t n) { return AllocateUninitialized(n); }
    void deallocate(T* p, std::size_t /*n*/) noexcept { FreeSamples(p); }
    template <typename U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <typename U, typename... Args> void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    friend bool operator==(const UninitialisedAllocator&, const UninitialisedAllocator&) {
        return true;
    }
};

// Every channel of every frame of a file, on the 16-bit scale.
struct WaveFrames {
    // Frame by frame, `channels` values each.
    std::vector<double, UninitialisedAllocator<double>> samples;
    int channels = 0;
    uint32_t rate = 0;
    // The note of a file read only up to its damage, or empty.
    std::string note;
    int Count() const { return channels > 0 ? static_cast<int>(samples.size()) / channels : 0; }
};

// Reads all channels of `fileName`, or of `content` as ReadWaveBlock does (no
// channel question). Throws TWaveError.
WaveFrames ReadWaveFrames(const std::string& fileName, TRunControl* control = nullptr,
                          const WaveContent* content = nullptr);

// ReadWaveBlock, reporting its failure, and its note in a box titled
// kNoteTitle.
bool ImportWaveFile(const std::string& fileName, Block& block, TRunControl* control = nullptr);

// Reads `fileName` as ReadWaveBlock does into a new signal registered in
// `registry` under `name` with AddSignal: it replaces a signal of that name
// and becomes current. Throws TWaveError; returns ReadWaveBlock's note.
std::string LoadWaveBlockAs(TDataManager& registry, const std::string& fileName,
                            const std::string& name, TRunControl* control = nullptr,
                            const WaveContent* content = nullptr);
// LoadWaveBlockAs, reporting its failure and its note.
bool LoadWaveFileAs(TDataManager& registry, const std::string& fileName, const std::string& name,
                    TRunControl* control = nullptr);

// LoadWaveFileAs under registry.MakeUniqueName("data") (data_1, data_2,
// ...); the name used is stored in `*newName` when given.
bool LoadWaveFile(TDataManager& registry, const std::string& fileName,
                  std::string* newName = nullptr, TRunControl* control = nullptr);

// How a signal is written. The default is the Save button's: a 16-bit mono
// wave file scaled to full range.
struct WaveSaveOptions {
    WaveContainer container = WaveContainer::Wav;
    WaveSampleFormat format = WaveSampleFormat::Pcm16;
    // True: the largest magnitude over the block's default range becomes
    // the format's full scale (32767, 8388607 or 1.0) and PCM values are
    // truncated toward zero; false: the values as they are, on the 16-bit
    // scale (a 24-bit sample is v x 256, a float v / 32768), PCM rounded to
    // the nearest step, and values beyond the format's range are refused.
    bool normalize = true;
};

// The container a file name asks for by its extension (".wav", ".flac", any
// case); none for any other name.
std::optional<WaveContainer> ContainerOfFileName(const std::string& fileName);

// Writes `block` as one channel at BlockSampleRate(block) as `options` say.
// The block is not changed. Refuses an empty block, an interval that gives
// no rate, values that are not finite, values beyond the range of a format
// that is not normalised, float in FLAC, and more samples than a wave file
// holds. Throws TWaveError; returns a note when the rate had to be rounded
// ("Saved x.wav at 810 Hz: the interval 0.001234 gives 810.373 Hz,
// rounded"), else an empty text.
//
// With `channels` > 1 the block holds that many channels frame by frame
// (its size a multiple of them), normalised by the largest magnitude of
// all; with `memory` the file's bytes go there instead of to `fileName`,
// which then only names it in messages.
std::string WriteWaveBlock(const Block& block, const std::string& fileName,
                           const WaveSaveOptions& options, TRunControl* control = nullptr,
                           int channels = 1, std::vector<unsigned char>* memory = nullptr);

// WriteWaveBlock, reporting its failure, and its note in a box titled
// kNoteTitle.
bool SaveWaveFileAs(const Block& block, const std::string& fileName, const WaveSaveOptions& options,
                    TRunControl* control = nullptr);
// SaveWaveFileAs with the default options: 16-bit mono PCM scaled so that
// the largest magnitude becomes 32767 (an all-zero block gives silence).
bool SaveWaveFile(const Block& block, const std::string& fileName, TRunControl* control = nullptr);
