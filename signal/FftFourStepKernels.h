#pragma once
// The loops of the four-step inverse transform of the large sizes (signal/FftFourStep.h), in a
// plain, an AVX2 and an AVX-512 build of one source (FftFourStep.inc), like the butterfly loops
// of FftKernels.h: every value gets the same floating-point operations in every build, so the
// three give the same bits.
//
// The H = 2^M points of the half-length complex transform stand as a matrix of R = 2^rowBits rows
// of C = 2^colBits points (point n at row n >> colBits, column n mod C). The work array w holds
// the matrix interleaved, rows rowStride doubles apart (re, im of row r, column j at
// w[r rowStride + 2 j] and the next); after the column transforms and the row transforms, bin
// k = k1 + R k2 of the transform is column k2 of row k1. The rows are a line of the cache longer
// than their points, so that the column pass's rows do not all fall into one set of the caches.
//
// The kernels keep no state: any thread may run them.
#include "signal/FftKernels.h"

namespace fftkernels {

struct FourStepShape {
    int M = 0;
    int rowBits = 0; // R = 2^rowBits rows: the length of the column transforms
    int colBits = 0; // C = 2^colBits columns: the length of the row transforms
    long rowStride = 0;
    // The twiddle of row k1, column n2 between the passes, (cos, -sin) of 2 pi m / H with
    // m = k1 n2: the product of coarse[m >> fineBits] and fine[m mod 2^fineBits].
    const double* coarseCos = nullptr;
    const double* coarseSin = nullptr;
    const double* fineCos = nullptr;
    const double* fineSin = nullptr;
    int fineBits = 0;
};

// The columns of one batch: 16 points of a row, two lines of the cache in each half of the
// spectrum.
constexpr int kFourStepBatch = 16;
// The column buffers of a batch lie this many doubles apart (a line more than a column, so that
// they do not share the sets of the level-1 cache).
constexpr long FourStepColumnStride(const FourStepShape& s) {
    return (2L << s.rowBits) + 8;
}
// The doubles of scratch a piece of either pass needs.
constexpr long FourStepScratch(const FourStepShape& s) {
    const long column = kFourStepBatch * FourStepColumnStride(s) + (2L << s.rowBits);
    const long rows = 16L << s.colBits;
    return column > rows ? column : rows;
}

struct FourStepKernels {
    // Column batches batchBegin .. batchEnd - 1 (columns kFourStepBatch b ..) of the matrix of
    // the inverse transform's input, made from the split spectrum y of 2H samples as preInverse
    // makes it (post its twiddles): each column's R-point transform (the loads and stages of
    // the same build, twiddles tw), times the twiddles, into w.
    void (*columns)(const FourStepShape& s, const StageTwiddles& tw, const double* y,
                    const PostTwiddles& post, double* w, int batchBegin, int batchEnd,
                    double* scratch);
    // Rows 8 groupBegin .. 8 groupEnd - 1 of w: each row's C-point transform, and the samples
    // of its bins into y as storeInverse makes them (scale c).
    void (*rowsStore)(const FourStepShape& s, const StageTwiddles& tw, const double* w, double c,
                      double* y, int groupBegin, int groupEnd, double* scratch);
};

// Build i of the four-step loops, as Build(i) of the butterfly loops.
const FourStepKernels& FourStepBuild(int i);

} // namespace fftkernels
