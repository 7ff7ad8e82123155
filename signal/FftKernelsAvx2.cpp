// The AVX2 build of the butterfly loops (this file is compiled with -mavx2;
// it is only called after the processor was checked).
#include "signal/FftKernels.h"

#define FFT_KERNEL_NS avx2
#include "signal/FftKernels.inc"
#undef FFT_KERNEL_NS
