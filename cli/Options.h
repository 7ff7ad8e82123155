#pragma once
// The command line of tondra-run.
#include "wave/WaveWriter.h"

#include <optional>
#include <string>
#include <vector>

struct NamedFile {
    std::string name; // signal name
    std::string file;
};

// --spectrogram NAME=FILE.png[:WIDTHxHEIGHT]
struct SpectrogramFile {
    std::string name;
    std::string file;
    int width = 1600;
    int height = 600;
};

struct RunOptions {
    std::string script;                        // a path, or "-" for standard input
    std::optional<std::string> varsFile;       // --vars FILE
    std::optional<std::string> saveVars;       // --save-vars FILE|-
    std::vector<NamedFile> imports;            // --import NAME=FILE, in order
    std::vector<NamedFile> exports;            // --export NAME=FILE(.wav|.flac|other), in order
    std::vector<SpectrogramFile> spectrograms; // --spectrogram, in order
    int spectrogramWindow = 2048;              // --spectrogram-window N
    int channel = 0;                           // --channel left|right|N, from 0
    WaveSampleFormat sampleFormat = WaveSampleFormat::Pcm16; // --sample-format 16|24|float
    bool normalize = true;                                   // false: --no-normalize
    std::optional<char> separator;                           // --decimal-separator .|,
    bool listSignals = false;                                // --list-signals
    bool progress = false;                                   // --progress
    bool strict = false; // --strict: an unknown name or a remembered value fails
    int threads = 0;     // --threads N; 0: TONDRA_THREADS or the CPUs
};

// Parses argv; on a usage error returns nullopt and sets `error`.
std::optional<RunOptions> ParseOptions(int argc, char** argv, std::string& error);

extern const char* const kUsage;
