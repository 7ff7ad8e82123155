#pragma once
// A plain, step-by-step implementation of the transform as the program
// defines it: rotation-recurrence tables, bit reversal, radix-2 decimation in
// time with the special twiddles, scaling, real post-processing. The program's
// fast transform must give the same bits; this file is only the reference.
#include <vector>

namespace oracle {

// Forward transform of x (size N = 2H, H a power of two) into the split
// spectrum scaled by 2 / sqrt(N).
void Forward(std::vector<double>& x);
// Inverse of Forward (N a power of two).
void Inverse(std::vector<double>& y);

} // namespace oracle
