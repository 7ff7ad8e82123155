/*
 * Scales signal values by the encoding's factor and writes them as PCM integers or floats; the
 * format picks the array, and the other pointer is never used.
 */
#include "wave/SampleEncoding.h"

#include <algorithm>
#include <cmath>

double FullScale(WaveSampleFormat format) {
    switch (format) {
    case WaveSampleFormat::Pcm16:
        return 32767.0;
    case WaveSampleFormat::Pcm24:
        return 8388607.0;
    case WaveSampleFormat::Float32:
        break;
    }
    return 1.0;
}

void EncodeSamples(const double* values, int n, const SampleEncoding& encoding, int32_t* ints,
                   float* floats) {
    const double factor = encoding.factor;
    if (encoding.format == WaveSampleFormat::Float32) {
        for (int k = 0; k < n; ++k)
            floats[k] = static_cast<float>(values[k] * factor);
        return;
    }
    const double top = FullScale(encoding.format);
    // Branch-free, so that the loops vectorise.
    if (encoding.normalised) {
        for (int k = 0; k < n; ++k) {
            const double scaled = values[k] * factor;
            // Not a number is unequal to itself. It has to go before the integer conversion, which
            // is undefined for it.
            const double number = scaled == scaled ? scaled : 0.0;
            ints[k] = static_cast<int32_t>(std::clamp(number, -top, top));
        }
    } else {
        for (int k = 0; k < n; ++k) {
            const double scaled = std::nearbyint(values[k] * factor);
            const double number = scaled == scaled ? scaled : 0.0;
            // The range reaches one step further down: in Pcm16, 40000 becomes 32767 but -40000
            // becomes -32768, and 2.5 becomes 2.
            ints[k] = static_cast<int32_t>(std::clamp(number, -top - 1.0, top));
        }
    }
}
