#pragma once
// Signal values (on the 16-bit scale) as the samples of a file format.
#include "wave/WaveWriter.h"

#include <cstdint>

// How values become samples: value x `factor`, then for PCM truncated
// toward zero and clamped to +- the largest value when `normalised` (the
// factor maps the peak to full scale), else rounded to the nearest integer
// (ties to even) and clamped to the format's range; for float the product
// as a float. Not a number becomes 0 in PCM.
struct SampleEncoding {
    WaveSampleFormat format = WaveSampleFormat::Pcm16;
    double factor = 1.0;
    bool normalised = false;
};

// The largest PCM value of `format` (32767 or 8388607); for float 1.
double FullScale(WaveSampleFormat format);

// Encodes values[0, n) into `ints` (PCM) or `floats` (float).
void EncodeSamples(const double* values, int n, const SampleEncoding& encoding, int32_t* ints,
                   float* floats);
