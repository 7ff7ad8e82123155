#pragma once
// "Welch": the averaged power spectral density of the time signal "source"
// into "target", as scipy.signal.welch(x, fs=1/interval, nperseg=segment)
// with its defaults (signal/Welch.h). The target gets segment / 2 + 1 bins,
// start 0, interval fs / segment, unit "Hz" and the time domain, so that
// every other function works on it; it is created when missing and may be
// the source. Refused before any signal changes: a complex spectrum, an
// interval that gives no rate, a segment that is no power of two of at
// least 2 or is longer than the source.
#include "func/FuncBase.h"

class TFuncWelch : public TFuncBase {
public:
    TFuncWelch();
    bool Execute() override;
};
