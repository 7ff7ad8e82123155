#include "signal/FftKernels.h"

#define FFT_KERNEL_NS plain
#include "signal/FftKernels.inc"
#undef FFT_KERNEL_NS

namespace fftkernels {

#if defined(__x86_64__)
namespace avx2 {
extern const Kernels kKernels;
}
#endif

const Kernels& Plain() {
    return plain::kKernels;
}

const Kernels& Best() {
#if defined(__x86_64__)
    static const bool hasAvx2 = __builtin_cpu_supports("avx2");
    if (hasAvx2)
        return avx2::kKernels;
#endif
    return plain::kKernels;
}

} // namespace fftkernels
