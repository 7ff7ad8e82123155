#pragma once
// Signals from literal samples for the tests, fuzzers and benchmarks, and
// their samples back as a vector.
#include <string>
#include <vector>

#include "signal/Block.h"
#include "signal/DataManager.h"

// Gives `b` the size and samples of `samples`.
void Assign(Block& b, const std::vector<double>& samples);
// The samples of `b`.
std::vector<double> Samples(const Block& b);
// Registers `samples` under `name` (interval 1, unit "sec", the domain
// given) and returns its block; `name` becomes the current signal.
Block& AddSignal(TDataManager& registry, const std::string& name,
                 const std::vector<double>& samples, TDomain domain = dmTime);
