/*
 * Compiles the plain build of the vector math and chooses among the builds at run time. One-value
 * calls use the plain build on every processor, while VectorMath and AbscissaLanes take the
 * highest build number that VectorMathBuilds allows. The macros below describe one vector type to
 * VectorMath.inc, which supplies the code for that width.
 */
#include "eval/VectorMath.h"

#include "platform/Assert.h"

#include <sleef.h>

#include <array>

// The plain build: SSE2, which every x86-64 processor has, two lanes at a
// time; elsewhere SLEEF's portable C one value at a time. A statement's one
// value goes through it too: SSE2's SLEEF takes 10 ns for a sine, its
// portable C 16.
#if defined(__x86_64__)
#include <emmintrin.h>
#define VECTOR_MATH_NS plain
#define VECTOR_MATH_V __m128d
#define VECTOR_MATH_WIDTH 2
// Unaligned loads and stores, so the arrays may start at any double.
#define VECTOR_MATH_LOAD(p) _mm_loadu_pd(p)
#define VECTOR_MATH_STORE(p, v) _mm_storeu_pd(p, v)
// Pastes a SLEEF name together: sin with u10 gives Sleef_cinz_sind2_u10sse2.
#define VECTOR_MATH_CALL(name, accuracy) Sleef_cinz_##name##d2_##accuracy##sse2
#else
#define VECTOR_MATH_NS plain
#define VECTOR_MATH_V double
// With one lane the vector is a bare double, and loads and stores are plain dereferences.
#define VECTOR_MATH_WIDTH 1
#define VECTOR_MATH_LOAD(p) (*(p))
#define VECTOR_MATH_STORE(p, v) (*(p) = (v))
#define VECTOR_MATH_CALL(name, accuracy) Sleef_cinz_##name##d1_##accuracy##purec
#endif
#include "eval/VectorMath.inc"

#if defined(__x86_64__)
namespace vectormath::avx {
bool Run(TFunction function, const double* in, double* out, int count);
void Abscissa(double start, double interval, int64_t first, int count, double* out);
} // namespace vectormath::avx
namespace vectormath::avx512 {
bool Run(TFunction function, const double* in, double* out, int count);
void Abscissa(double start, double interval, int64_t first, int count, double* out);
} // namespace vectormath::avx512
#endif

// Defines one VectorMathOne per list entry, binding the SLEEF function and its rule at compile
// time: Sin gets the sine and vectorrules::Sine. It expands VECTOR_MATH_CALL, so it must come
// after the macros above and takes their plain width.
#define TONDRA_VECTOR_ONE_DEFINED(function, name, accuracy, rules)                                 \
    template <> double VectorMathOne<TFunction::function>(double argument) {                       \
        return vectormath::plain::OneValue<VECTOR_MATH_CALL(name, accuracy), vectorrules::rules>(  \
            argument);                                                                             \
    }
TONDRA_VECTOR_MATH(TONDRA_VECTOR_ONE_DEFINED)
#undef TONDRA_VECTOR_ONE_DEFINED

int VectorMathBuilds() {
#if defined(__x86_64__)
    static const int builds = [] {
        if (!__builtin_cpu_supports("avx"))
            return 1;
        // avx512f is the one feature the widest build is compiled for. Builds count from 0, so a
        // result of 3 makes 2 the last number.
        return __builtin_cpu_supports("avx512f") ? 3 : 2;
    }();
    return builds;
#else
    return 1;
#endif
}

bool VectorMathOfBuild(int build, TFunction function, const double* in, double* out, int count) {
#if defined(__x86_64__)
    // Callers keep the number below VectorMathBuilds(); a higher one may reach instructions the
    // processor lacks.
    if (build == 2)
        return vectormath::avx512::Run(function, in, out, count);
    if (build == 1)
        return vectormath::avx::Run(function, in, out, count);
#endif
    // Outside x86-64 the parameter has no other use, and the cast avoids a warning.
    static_cast<void>(build);
    return vectormath::plain::Run(function, in, out, count);
}

bool VectorMath(TFunction function, const double* in, double* out, int count) {
    return VectorMathOfBuild(VectorMathBuilds() - 1, function, in, out, count);
}

void AbscissaOfBuild(int build, double start, double interval, int64_t first, int count,
                     double* out) {
#if defined(__x86_64__)
    if (build == 2) {
        vectormath::avx512::Abscissa(start, interval, first, count, out);
        return;
    }
    if (build == 1) {
        vectormath::avx::Abscissa(start, interval, first, count, out);
        return;
    }
#endif
    static_cast<void>(build);
    vectormath::plain::Abscissa(start, interval, first, count, out);
}

void AbscissaLanes(double start, double interval, int64_t first, int count, double* out) {
    // With start 1, interval 0.5 and first 4 the lanes begin 3, 3.5. Each follows from its own
    // index and not from the lane before, so blocks may start anywhere without adding up rounding
    // errors.
    AbscissaOfBuild(VectorMathBuilds() - 1, start, interval, first, count, out);
}
