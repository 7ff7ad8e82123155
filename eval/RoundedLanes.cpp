/*
 * Picks, by processor, which compiled copy of the rounded-lane loops runs, and compiles the plain
 * copy here. RoundedLanes and RoundedChain pass the highest usable build number to their OfBuild
 * forms, which forward the arguments unchanged. That number comes from a count of builds found
 * once per process.
 */
#include "eval/RoundedLanes.h"

// Names the namespace inside roundedlanes that receives this copy's Run and Chain; it must differ
// from avx2 and avx512, or the definitions would clash at link time.
#define ROUNDED_LANES_NS plain
#include "eval/RoundedLanes.inc"
#undef ROUNDED_LANES_NS

#if defined(__x86_64__)
namespace roundedlanes::avx2 {
bool Run(TRoundedOp op, int m, const double* l, std::size_t ls, const double* r, std::size_t rs,
         double* out);
bool Chain(const TChainStep* steps, int count, int m, const double* in, double* out);
} // namespace roundedlanes::avx2
namespace roundedlanes::avx512 {
bool Run(TRoundedOp op, int m, const double* l, std::size_t ls, const double* r, std::size_t rs,
         double* out);
bool Chain(const TChainStep* steps, int count, int m, const double* in, double* out);
} // namespace roundedlanes::avx512
#endif

int RoundedLanesBuilds() {
#if defined(__x86_64__)
    static const int builds = [] {
        // Both features are needed, since that build is compiled with -mfma too: AVX2 without FMA
        // counts as 1, the plain build alone.
        if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma"))
            return 1;
        // Reached only with AVX2 and FMA present, so a count of 3 means that builds 0, 1 and 2 all
        // run.
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
                       __builtin_cpu_supports("avx512dq")
                   ? 3
                   : 2;
    }();
    return builds;
#else
    return 1;
#endif
}

bool RoundedLanesOfBuild(int build, TRoundedOp op, int m, const double* l, std::size_t ls,
                         const double* r, std::size_t rs, double* out) {
#if defined(__x86_64__)
    // The number is taken as given: callers keep it below RoundedLanesBuilds(), since a higher one
    // may execute instructions the processor lacks.
    if (build == 2)
        return roundedlanes::avx512::Run(op, m, l, ls, r, rs, out);
    if (build == 1)
        return roundedlanes::avx2::Run(op, m, l, ls, r, rs, out);
#endif
    static_cast<void>(build);
    return roundedlanes::plain::Run(op, m, l, ls, r, rs, out);
}

bool RoundedLanes(TRoundedOp op, int m, const double* l, std::size_t ls, const double* r,
                  std::size_t rs, double* out) {
    return RoundedLanesOfBuild(RoundedLanesBuilds() - 1, op, m, l, ls, r, rs, out);
}

bool RoundedChainOfBuild(int build, const TChainStep* steps, int count, int m, const double* in,
                         double* out) {
#if defined(__x86_64__)
    if (build == 2)
        return roundedlanes::avx512::Chain(steps, count, m, in, out);
    if (build == 1)
        return roundedlanes::avx2::Chain(steps, count, m, in, out);
#endif
    static_cast<void>(build);
    return roundedlanes::plain::Chain(steps, count, m, in, out);
}

bool RoundedChain(const TChainStep* steps, int count, int m, const double* in, double* out) {
    return RoundedChainOfBuild(RoundedLanesBuilds() - 1, steps, count, m, in, out);
}
