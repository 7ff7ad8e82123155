// The AVX2 and FMA build of the rounded lanes (this file is compiled with
// -mavx2 -mfma; it is only called after the processor was checked).
#include "eval/RoundedLanes.h"

#define ROUNDED_LANES_NS avx2
#include "eval/RoundedLanes.inc"
#undef ROUNDED_LANES_NS
