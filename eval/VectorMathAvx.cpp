// The AVX build of the vector math, four lanes at a time (this file is
// compiled with -mavx; it is only called after the processor was checked).
// SLEEF names its AVX functions "avx"; they need no AVX2.
#include <immintrin.h>

#define VECTOR_MATH_NS avx
#define VECTOR_MATH_V __m256d
#define VECTOR_MATH_WIDTH 4
#define VECTOR_MATH_LOAD(p) _mm256_loadu_pd(p)
#define VECTOR_MATH_STORE(p, v) _mm256_storeu_pd(p, v)
#define VECTOR_MATH_CALL(name, accuracy) Sleef_cinz_##name##d4_##accuracy##avx
#include "eval/VectorMath.inc"
