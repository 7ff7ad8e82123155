#pragma once
// "Resample": the target gets the sampling rate "rate" (interval 1 / rate,
// start, unit and domain kept) and round(size x rate / old rate) samples,
// band-limited by libsoxr at its very-high quality so that nothing aliases
// (signal/Resample.h). The old rate is 1 / interval. Refused before the
// target changes: a rate at or below 0, a complex spectrum, an interval that
// gives no rate, a new rate more than 65536 times above or below the old one
// (where libsoxr would take unbounded time), and a result that does not fit
// a signal or the memory budget.
#include "func/FuncBase.h"

class TFuncResample : public TFuncBase {
public:
    TFuncResample();
    bool Execute() override;
};
