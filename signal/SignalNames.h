#pragma once
// The name a signal read from a file gets: the file's name without its
// folder and last extension ("take 2.wav" -> "take_2"), each character that
// a script could not write inside a sample reference or a parameter list
// (anything but letters, digits and "_") turned into "_", "data" when
// nothing is left; made unique as MakeUniqueName does ("take_2_1") when the
// registry holds it already. Plain text work on a registry between runs.
#include <string>

class TDataManager;

std::string SignalNameForFile(const std::string& path, const TDataManager& registry);
