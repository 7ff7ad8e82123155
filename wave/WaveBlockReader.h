#pragma once
// Decoding an opened wave file straight into a signal block, without a
// second copy of the samples.
#include "wave/WaveReader.h"

class Block;
class TRunControl;

// Reads every frame of `reader` into `block`: SetSize(frames) (all attributes
// reset), unit "sec", interval 1 / rate (rate > 0), sample i = the 16-bit
// sample i as a double. When the file stops yielding frames early (it
// shrank, or a read failed) the block keeps the frames that were read. False,
// with `block` untouched, when not a single frame can be read. Polls
// `control` (when given) between pieces; a stop leaves the block with the
// frames read so far.
bool ReadWaveIntoBlock(WaveReader& reader, Block& block, TRunControl* control = nullptr);
