// The AVX-512 build of the rounded lanes (this file is compiled with
// -mavx512f -mavx512vl -mavx512dq -mfma; it is only called after the
// processor was checked).
#include "eval/RoundedLanes.h"

#define ROUNDED_LANES_NS avx512
#include "eval/RoundedLanes.inc"
#undef ROUNDED_LANES_NS
