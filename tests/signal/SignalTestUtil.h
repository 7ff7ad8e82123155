#pragma once
// Small helpers for the signal tests: blocks from literal samples and their
// samples as a vector.
#include <initializer_list>
#include <vector>

#include "signal/Block.h"

inline void Assign(Block& b, const std::vector<double>& v) {
    b.SetSize(static_cast<int>(v.size()));
    for (int i = 0; i < b.GetSize(); ++i)
        b.At(i) = v[static_cast<std::size_t>(i)];
}

inline std::vector<double> Samples(const Block& b) {
    return std::vector<double>(b.Data(), b.Data() + b.GetSize());
}
