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
#include <cstdint>
#include <string>
#include <vector>

class Block;
class TDataManager;
class TRunControl;

// 1 / interval rounded to the nearest integer; 0 when the interval is not
// positive or that rate lies outside 1 .. 2147483647.
int BlockSampleRate(const Block& block);

// Reads one channel of `fileName` into `block`: SetSize(count) (all
// attributes reset), unit "sec", interval 1 / rate, sample i = the
// channel's sample i on the 16-bit scale (-32768 .. 32767 for 16 bits;
// deeper samples keep every bit, see WaveDecoder.h). The caller keeps the
// block's name. Throws TWaveError.
void ReadWaveBlock(const std::string& fileName, Block& block, TRunControl* control = nullptr);

// Every channel of every frame of a file, on the 16-bit scale.
struct WaveFrames {
    std::vector<double> samples; // frame by frame, `channels` values each
    int channels = 0;
    uint32_t rate = 0;
    int Count() const { return channels > 0 ? static_cast<int>(samples.size()) / channels : 0; }
};

// Reads all channels of `fileName` (no channel question). Throws TWaveError.
WaveFrames ReadWaveFrames(const std::string& fileName, TRunControl* control = nullptr);

// ReadWaveBlock, reporting its failure.
bool ImportWaveFile(const std::string& fileName, Block& block, TRunControl* control = nullptr);

// Reads `fileName` as ImportWaveFile does into a new signal registered in
// `registry` under `name` with AddSignal: it replaces a signal of that name
// and becomes current.
bool LoadWaveFileAs(TDataManager& registry, const std::string& fileName, const std::string& name,
                    TRunControl* control = nullptr);

// LoadWaveFileAs under registry.MakeUniqueName("data") (data_1, data_2,
// ...); the name used is stored in `*newName` when given.
bool LoadWaveFile(TDataManager& registry, const std::string& fileName,
                  std::string* newName = nullptr, TRunControl* control = nullptr);

// Writes `block` as 16-bit mono PCM at BlockSampleRate(block), scaled so that
// its largest magnitude becomes 32767 (an all-zero block gives silence). The
// block is not changed. Refuses an empty block, an interval that gives no
// rate, and a largest magnitude that is not finite.
bool SaveWaveFile(const Block& block, const std::string& fileName, TRunControl* control = nullptr);
