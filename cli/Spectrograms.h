#pragma once
// tondra-run's --spectrogram pictures: the whole of a time signal as the
// signal window's spectrogram draws it (signal/Spectrogram.h), linear
// frequency from 0 to half the rate, written as PNG files.
#include "cli/Options.h"

class TSession;

// Writes every --spectrogram file of `options` from the signals of
// `session`. False when any could not be written (missing signal, no time
// signal, a failed write: each named on standard error); `outOfMemory`
// tells that memory ran out for one of them. A stop request throws
// RunStopped and leaves the file being written as it was.
bool WriteSpectrograms(TSession& session, const RunOptions& options, bool& outOfMemory);
