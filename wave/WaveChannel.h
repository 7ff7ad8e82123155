#pragma once
// The channel question: which channel of a file with more than one to
// read. The user interface asks it (the desktop program's dialog, the
// console's --channel); the last answer is kept in WaveSignal::LastChannel,
// so that the next question proposes from it.
#include <string>

// The channel (0 ..) of `fileName`, a file of `channels` channels, to read:
// 0 for a single channel, else what UserInterface().ChooseChannel answers
// (a question closed without an answer keeps the last choice, or the first
// channel when the last one is not in this file). Throws TWaveError when the
// answer, or the channel the user named beforehand (NamedChannel: tondra-run's
// --channel, a Python call's), is no channel of the file, mono files too.
int AskChannel(const std::string& fileName, int channels);
