/*
 * Chooses, once per process, which build of the wavefront loop runs: the AVX2 one where the
 * processor reports that feature, otherwise the plain one built here.
 */
#include "signal/SosKernels.h"

#define SOS_KERNEL_NS plain
#include "signal/SosKernels.inc"
#undef SOS_KERNEL_NS

namespace soskernels {

#if defined(__x86_64__)
namespace avx2 {
void Wavefront(const Group& group, State& state, double* y, std::ptrdiff_t stride,
               std::int64_t begin, std::int64_t end);
}
#endif

Wavefront Best() {
#if defined(__x86_64__)
    static const Wavefront best =
        __builtin_cpu_supports("avx2") ? &avx2::Wavefront : &plain::Wavefront;
    return best;
#else
    return &plain::Wavefront;
#endif
}

} // namespace soskernels
