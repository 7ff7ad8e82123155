/*
 * Compiles the shared kernel source once as the plain build and picks a table of kernels for the
 * running processor. BuildCount finds how many builds can run, Build turns an index into a table,
 * and Best takes the last index. Outside x86-64 only index 0 exists.
 */
#include "signal/FftKernels.h"

#include "platform/Assert.h"
#include "platform/RunControl.h"

#define FFT_KERNEL_NS plain
#include "signal/FftKernels.inc"
#undef FFT_KERNEL_NS

namespace fftkernels {

#if defined(__x86_64__)
namespace avx2 {
extern const Kernels kKernels;
}
namespace avx512 {
extern const Kernels kKernels;
}
#endif

void PollStages(TRunControl* control, int done, int total) {
    PollRun(control, done, total);
}

const Kernels& Plain() {
    return plain::kKernels;
}

int BuildCount() {
#if defined(__x86_64__)
    // The builds nest: a count of 3 also makes index 1, the AVX2 build, valid. The static keeps
    // the result of the first check.
    static const int count = __builtin_cpu_supports("avx512f") &&
                                     __builtin_cpu_supports("avx512vl") &&
                                     __builtin_cpu_supports("avx512dq")
                                 ? 3
                             : __builtin_cpu_supports("avx2") ? 2
                                                              : 1;
    return count;
#else
    return 1;
#endif
}

const Kernels& Build(int i) {
    TONDRA_ASSERT(i >= 0 && i < BuildCount());
#if defined(__x86_64__)
    if (i == 2)
        return avx512::kKernels;
    if (i == 1)
        return avx2::kKernels;
#endif
    return plain::kKernels;
}

const Kernels& Best() {
    return Build(BuildCount() - 1);
}

} // namespace fftkernels
