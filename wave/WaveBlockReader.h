#pragma once
// Decoding an opened audio file straight into a signal block, without a
// second copy of the samples.
#include "wave/WaveReader.h"

class Block;
class TRunControl;

// Reads channel `channel` of every frame of `reader` into `block`:
// SetSize(frames) (all attributes reset), unit "sec", interval 1 / rate,
// sample i = the channel's sample i on the 16-bit scale. When the file
// stops yielding frames early (it shrank, lies about its length or is
// damaged) the block keeps the frames that were read, in memory for those
// alone: a claim that does not fit into memory is not allocated, the block
// grows as the frames come (reader.DamageNote() then says why). False, with `block` untouched,
// when not a single frame can be read. Polls `control` (when given) between
// pieces; a stop leaves the block with the frames read so far.
bool ReadWaveIntoBlock(WaveReader& reader, int channel, Block& block,
                       TRunControl* control = nullptr);
