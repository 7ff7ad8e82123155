// The AVX2 build of the wavefront loop (this file is compiled with -mavx2;
// it is only called after the processor was checked).
#include "signal/SosKernels.h"

#define SOS_KERNEL_NS avx2
#include "signal/SosKernels.inc"
#undef SOS_KERNEL_NS
