// The AVX-512 build of the vector math, eight lanes at a time (this file is
// compiled with -mavx512f; it is only called after the processor was
// checked). The "nofma" functions are the deterministic ones of this width.
#include <immintrin.h>

#define VECTOR_MATH_NS avx512
#define VECTOR_MATH_V __m512d
#define VECTOR_MATH_WIDTH 8
#define VECTOR_MATH_LOAD(p) _mm512_loadu_pd(p)
#define VECTOR_MATH_STORE(p, v) _mm512_storeu_pd(p, v)
#define VECTOR_MATH_CALL(name, accuracy) Sleef_cinz_##name##d8_##accuracy##avx512fnofma
#include "eval/VectorMath.inc"
