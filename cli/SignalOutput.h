#pragma once
// What tondra-run writes about signals after a run.
#include <string>

class Block;
class FileWriter;
class TDataManager;

// One line per signal of `registry` in its order: name, size, start,
// interval, unit and domain (time, complex, power) separated by TAB, numbers
// as "%.17g", LF line ends.
std::string ListSignals(const TDataManager& registry);

// Writes every sample of `block` to `out`, one "%.17g" value per line with
// LF line ends, in pieces of bounded size, and commits it. False when a
// write failed (out.Reason() says why).
bool WriteSamplesText(const Block& block, FileWriter& out);
