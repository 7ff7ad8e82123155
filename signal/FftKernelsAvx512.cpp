// The AVX-512 build of the butterfly loops (this file is compiled with
// -mavx512f -mavx512vl -mavx512dq; it is only called after the processor was
// checked). The same source gains twice as many vector registers, the
// two-source shuffles of that instruction set and 8 lanes where it has them
// (the bit-reversed loads, the stages from half-span 8 on, the
// post-processing).
#include "signal/FftKernels.h"

#define FFT_KERNEL_NS avx512
#include "signal/FftKernels.inc"
#undef FFT_KERNEL_NS
