#pragma once
// Signals from numpy arrays and back.
//
// BlockFromArray checks everything before it copies anything: one dimension,
// real numbers (bool, integers, floats of any size), at most 2^31 - 1
// samples, and room in the memory budget (std::bad_alloc, which Python sees
// as MemoryError). It then converts in pieces, so that a broadcast or a
// strided array of any dtype never needs a full-size temporary copy; a
// contiguous float64 array is copied with the GIL released.
//
// Python threads with the GIL held.
#include <pybind11/numpy.h>

#include <memory>

class Block;
class TBlock;

// A time signal of the samples of `values` (anything numpy takes as a
// one-dimensional array) with interval `interval` and unit "sec".
std::unique_ptr<TBlock> BlockFromArray(pybind11::handle values, double interval);

// A float64 array that owns `block`'s samples (the block is kept alive by
// the array).
pybind11::array OwningArray(std::unique_ptr<Block> block);
