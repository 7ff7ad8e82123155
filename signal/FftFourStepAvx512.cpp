// The AVX-512 build of the four-step loops (compiled with -mavx512f -mavx512vl -mavx512dq; only
// called after the processor was checked).
#include "signal/FftFourStepKernels.h"

#define FFT_KERNEL_NS avx512
#include "signal/FftFourStep.inc"
#undef FFT_KERNEL_NS
