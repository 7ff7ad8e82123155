#pragma once
// The inverse transform of the sizes beyond the caches: its half-length complex transform of H
// points as a matrix of R rows of C points (four-step). The first pass makes the points from the
// spectrum (the pre-processing), batch after batch of columns, and writes each column's R-point
// transform times the twiddles of 2 pi k1 n2 / H into the work array; the second makes each
// group of 8 rows' C-point transforms and writes the samples of their bins, read across the
// rows, into the block. Every batch and every group fits a core's level-2 cache, so the transform
// goes over memory twice, each pass split over the pool.
//
// The shape depends on the size only, and every value gets the same operations on any thread
// and in every kernel build: the same bits everywhere.
//
// Plans are immutable once made, but for their spare scratch: any thread may run them.
#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

#include "signal/FftFourStepKernels.h"

class TRunControl;

struct TFourStepPlan {
    TFourStepPlan() = default;
    TFourStepPlan(const TFourStepPlan&) = delete;
    TFourStepPlan& operator=(const TFourStepPlan&) = delete;
    ~TFourStepPlan();

    fftkernels::FourStepShape shape;
    std::vector<double> rotations; // the coarse and fine twiddles of the shape
    std::size_t workCount = 0;     // the doubles of the work array
    // The scratch of the pool's threads of the last transform, kept for the next one so that a
    // series of transforms does not allocate and fault it in every time, or null while one
    // runs; its first double holds how many threads it serves.
    mutable std::atomic<double*> spareScratch{nullptr};
};

// The plan for the inverse transform of N samples, or null when N is below the four-step sizes.
std::unique_ptr<const TFourStepPlan> MakeFourStepPlan(int N);

// The inverse transform of the split spectrum y of N = 2H samples into the samples, in place,
// with the work array of workCount doubles and the stage and pre-processing twiddles of the
// size, by kernel build `build`. Polls `control` in the first pass; y is written in the second
// one only.
void FourStepInverse(const TFourStepPlan& plan, int build, const fftkernels::StageTwiddles& tw,
                     const fftkernels::PostTwiddles& post, double* y, double* work,
                     TRunControl* control);
