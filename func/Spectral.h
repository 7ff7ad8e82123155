#pragma once
// Functions that work with spectra: the Fourier transform and its inverse
// ("FFT", "TFF"), the spectral window ("Hamming"), power spectra ("SXX",
// "SpDens"), magnitude and phase ("ModPhase", "DeModPhase") and
// "Convolution".
//
// A complex spectrum is a dmComp signal in the split layout (real parts in
// the first half, imaginary parts in the second); a power spectrum is a
// dmPower signal. Sizes the transforms cannot take are refused with a
// message before any signal changes.
#include "func/FuncBase.h"

class TFuncFFT : public TFuncBase {
public:
    TFuncFFT();
    bool Execute() override;
};

class TFuncTFF : public TFuncBase {
public:
    TFuncTFF();
    bool Execute() override;
};

class TFuncHamming : public TFuncBase {
public:
    TFuncHamming();
    bool Execute() override;
};

class TFuncSxx : public TFuncBase {
public:
    TFuncSxx();
    bool Execute() override;
};

class TFuncSpDesn : public TFuncBase {
public:
    TFuncSpDesn();
    bool Execute() override;
};

// Writes the magnitude and the phase in degrees (the argument of the
// conjugate bin) of each bin of the source spectrum into "module" and
// "phase", which are created or resized to half the source's size.
class TFuncModPhase : public TFuncTwoBlocks {
public:
    TFuncModPhase();
    bool Execute() override;
};

// The reverse of "ModPhase": the target becomes the complex spectrum of the
// magnitudes "module" and phases "phase", which must both hold half the
// target's size (a trailing odd target sample keeps its value).
class TFuncDeModPhase : public TFuncTwoBlocks {
public:
    TFuncDeModPhase();
    bool Execute() override;
};

// Convolves the target with the kernel "source" (centred); the kernel is
// only read.
class TFuncConv : public TFuncTwoBlocks {
public:
    TFuncConv();
    bool Execute() override;
};
