#pragma once
// The channel question: which channel of a file with more than one to
// read. The user interface asks it (the desktop program's dialog, the
// console's --channel); the last answer is kept in WaveSignal::LastChannel,
// so that the next question proposes from it.
#include <string>

// The channel (0 ..) of `fileName`, a file of `channels` channels, to read:
// 0 for a single channel (the last choice back to 0), else what
// UserInterface().ChooseChannel answers when given the last choice (the
// file's last channel when the last choice is beyond it, so that the question
// proposes the first; an interface that does not answer takes that channel).
// Throws TWaveCancelled when the user cancelled the load, and TWaveError when
// the answer, or the channel the user named beforehand (NamedChannel:
// tondra-run's --channel, a Python call's), is no channel of the file, mono
// files too.
int AskChannel(const std::string& fileName, int channels);
