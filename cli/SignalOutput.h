#pragma once
// What tondra-run writes about signals after a run.
#include <string>

class Block;
class TDataManager;

// One line per signal of `registry` in its order: name, size, start,
// interval, unit and domain (time, complex, power) separated by TAB, numbers
// as "%.17g", LF line ends.
std::string ListSignals(const TDataManager& registry);

// Every sample of `block`, one "%.17g" value per line, LF line ends.
std::string SamplesAsCsv(const Block& block);
