#pragma once
// The centred convolution as defined, one output at a time: output i is the
// ascending sum over j = -h .. h (h = K / 2) of kernel[h - j] x[i + j],
// inputs outside the signal and kernel samples beyond its end left out. The
// reference the fast convolution must match bit for bit.
#include <vector>

std::vector<double> ConvolveByDefinition(const std::vector<double>& x,
                                         const std::vector<double>& k);
