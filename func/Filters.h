#pragma once
// The Butterworth filters "LowPass", "HighPass", "BandPass" and "BandStop":
// the design of scipy.signal.butter(order, ..., fs=1/interval,
// output='sos') run over the target in place (signal/Butterworth.h,
// signal/SosFilter.h). Frequencies are in cycles per unit of the abscissa
// (Hz for a signal in seconds). zerophase 0 is one causal pass from a zero
// state (sosfilt), any other value the forward-backward pass of
// sosfiltfilt's defaults.
//
// Refused with a message naming the parameter, before any sample changes:
// an edge frequency at or below 0 or at or above half the rate, low not
// below high, an order outside 1 .. 20, a complex spectrum, a signal whose
// interval gives no rate, and for zerophase a signal not longer than the
// padding it needs.
#include "func/FuncBase.h"
#include "signal/Butterworth.h"

class TFuncButterworth : public TFuncBase {
public:
    bool Execute() override;

protected:
    TFuncButterworth(std::string name, std::string description, TFilterBand band);

private:
    TFilterBand m_eBand;
};

class TFuncLowPass : public TFuncButterworth {
public:
    TFuncLowPass();
};

class TFuncHighPass : public TFuncButterworth {
public:
    TFuncHighPass();
};

class TFuncBandPass : public TFuncButterworth {
public:
    TFuncBandPass();
};

class TFuncBandStop : public TFuncButterworth {
public:
    TFuncBandStop();
};
