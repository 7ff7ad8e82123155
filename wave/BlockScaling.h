#pragma once
// Scaling a block into 16-bit samples at full range: the block's largest
// magnitude becomes 32767, every value is truncated toward zero, so -32768
// never occurs.
#include <cstdint>

class Block;

// 32767 / the largest magnitude over the block's default range (the whole
// block, or the first half of a power spectrum); 0 when the block is empty
// or that magnitude is 0 or not finite.
double FullScaleFactor(const Block& block);

// out[k] = values[k] * scale truncated toward zero, for k < n. Only a scale
// too large for the values (a tiny peak) can push a value past full scale or
// make it not a number; those are clamped to +-32767 or become 0.
void ScaleToSamples(const double* values, int n, double scale, int16_t* out);
