#pragma once
// Writing an audio file piece by piece, through the program's
// one file writer (FileWriter: a file is replaced only when complete).
//
// Wave files get their header from us, for a known number of samples, and
// the samples go straight to the file: 16-bit PCM (the 44-byte header of
// the wave object), 24-bit PCM (the same header with 3-byte samples) and
// 32-bit float (format tag 3 with its fact chunk). FLAC files are encoded
// by libsndfile into memory, which the encoder needs to seek in, and then
// written the same way. Failures throw TWaveError: "Can not create " +
// file name and "Can not write " + file name, each followed by ": " and the
// system's reason; "Too many samples for a wave file: " + file name.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TRunControl;

enum class WaveContainer { Wav, Flac };
enum class WaveSampleFormat { Pcm16, Pcm24, Float32 };

// Bytes of one sample of `format` in a wave file.
int SampleBytes(WaveSampleFormat format);
// Most samples a wave file of `format` may hold: its data length is a 32-bit
// count of bytes.
int MaxWaveSamples(WaveSampleFormat format);

// Encoded samples of one piece: PCM as 16- or 24-bit integers in `ints`
// (the value itself, not shifted), float in `floats`; one of them is
// filled, as the format says.
struct WavePiece {
    const int32_t* ints = nullptr;
    const float* floats = nullptr;
};

// What a file holds: its container, sample format, rate and channels.
struct AudioLayout {
    WaveContainer container = WaveContainer::Wav;
    WaveSampleFormat format = WaveSampleFormat::Pcm16;
    uint32_t rate = 0;
    int channels = 1; // 1 .. 65535
};

// Writes a file of `count` samples (count / layout.channels frames of
// layout.channels samples each, in file order) in pieces of whole frames of
// at most kWorkPiece samples: `piece(done, n)` gives samples done .. done +
// n - 1, valid until the next call. `control` is polled before each piece;
// a stop throws RunStopped and leaves the old file as it was. FLAC takes PCM
// only. With `memory`, the file's bytes go there and no file is written
// (`fileName` names it in messages).
void WriteAudioFile(const std::string& fileName, const AudioLayout& layout, int count,
                    const std::function<WavePiece(int done, int n)>& piece,
                    TRunControl* control = nullptr, std::vector<unsigned char>* memory = nullptr);
