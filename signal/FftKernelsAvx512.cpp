// The AVX-512 build of the butterfly loops (this file is compiled with
// -mavx512f -mavx512vl -mavx512dq; it is only called after the processor was
// checked). The same 4-lane source gains the twice as many vector registers
// and the two-source shuffles of that instruction set.
#include "signal/FftKernels.h"

#define FFT_KERNEL_NS avx512
#include "signal/FftKernels.inc"
#undef FFT_KERNEL_NS
