/*
 * Compiles the plain four-step loops here and maps a build index to that build's table of function
 * pointers.
 */
#include "signal/FftFourStepKernels.h"

#include "platform/Assert.h"

#define FFT_KERNEL_NS plain
#include "signal/FftFourStep.inc"
#undef FFT_KERNEL_NS

namespace fftkernels {

#if defined(__x86_64__)
namespace avx2 {
// Without extern this const would be a definition with internal linkage, not the other source's
// table.
extern const FourStepKernels kFourStep;
}
namespace avx512 {
extern const FourStepKernels kFourStep;
}
#endif

const FourStepKernels& FourStepBuild(int i) {
    TONDRA_ASSERT(i >= 0 && i < BuildCount());
#if defined(__x86_64__)
    // Index 2 passes the assertion only when BuildCount() is at least 3.
    if (i == 2)
        return avx512::kFourStep;
    if (i == 1)
        return avx2::kFourStep;
#endif
    return plain::kFourStep;
}

} // namespace fftkernels
