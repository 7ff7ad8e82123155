// The AVX2 build of the four-step loops (compiled with -mavx2; only called after the processor
// was checked).
#include "signal/FftFourStepKernels.h"

#define FFT_KERNEL_NS avx2
#include "signal/FftFourStep.inc"
#undef FFT_KERNEL_NS
