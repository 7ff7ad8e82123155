#pragma once
// Decoding an opened wave file straight into a signal block, without a
// second copy of the samples.
#include "wave/WaveReader.h"

class Block;

// Reads every frame of `reader` into `block`: SetSize(frames) (all attributes
// reset), unit "sec", interval 1 / rate (rate > 0), sample i = the 16-bit
// sample i as a double. When the file stops yielding frames early (it
// shrank, or a read failed) the block keeps the frames that were read. False,
// with `block` untouched, when not a single frame can be read.
bool ReadWaveIntoBlock(WaveReader& reader, Block& block);
