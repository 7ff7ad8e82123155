#pragma once
// The inner loop of the cascade of second-order sections (signal/SosFilter.h):
// four sections as the lanes of one vector, run as a wavefront. It is built
// plain and (where the processor has it) for AVX2 from one source; both do
// exactly the same floating-point operations on every value, so they give
// the same bits.
//
// The kernels keep no state: any thread may run them.
#include <cstddef>
#include <cstdint>

namespace soskernels {

constexpr int kLanes = 4;

// The coefficients b0, b1, b2, a1, a2 of the four lanes (kLanes values each),
// and the lanes' state: z0, z1 and the outputs of the last step.
struct Group {
    double coeff[5][kLanes];
};
struct State {
    double z0[kLanes], z1[kLanes], previous[kLanes];
};

// Steps i = begin .. end-1 of the wavefront over the samples y[i stride]
// (stride 1 forward, -1 backward), all four lanes busy: lane 0 takes sample
// i, lane s the output of lane s-1 at the step before, and the output of
// lane 3 replaces sample i - 3.
using Wavefront = void (*)(const Group& group, State& state, double* y, std::ptrdiff_t stride,
                           std::int64_t begin, std::int64_t end);

// The fastest build the processor runs.
Wavefront Best();

} // namespace soskernels
