#pragma once
// The inner loops of the radix-2 and -4 transform and of the convolution, in a plain and (where the
// processor has them) an AVX2 and an AVX-512 build of the same source. All perform exactly
// the same floating-point operations on every value, so they give the same
// bits; they differ only in the order of independent butterflies.
//
// The kernels keep no state: any thread may run them.
//
class TRunControl;

namespace fftkernels {

// The stages that innerBlocks runs within blocks that stay in the level-2
// cache.
constexpr int kInnerStages = 15;
// The largest half-span whose twiddles come from the table.
constexpr int kTableSpan = 1 << (kInnerStages - 1);
constexpr int kFineShift = 8;

// The twiddles of the butterflies, (cos, -sin) of pi j / b for column j of
// the stage with half-span b. Up to kTableSpan they are read from the table
// at cos[b + j], sin[b + j] (the same for every size). Larger stages, with
// b = 2^e, make each as the product of coarse[e][j >> kFineShift] and
// fine[e][j mod 2^kFineShift], so that no table of the transform's size is
// needed.
//
// Stages s and s + 1 with half-spans b and 2b <= kTableSpan go as one
// radix-4 step with the twiddles w^j, w^2j, w^3j of w = (cos, -sin) of
// pi / 2b, for column j < b: w^j and w^2j are the table's at 2b + j and
// b + j, w^3j is cos3[b + j], sin3[b + j] (each rounded once).
struct StageTwiddles {
    const double* cos = nullptr;
    const double* sin = nullptr;
    const double* cos3 = nullptr;
    const double* sin3 = nullptr;
    const double* coarseCos[31] = {};
    const double* coarseSin[31] = {};
    const double* fineCos[31] = {};
    const double* fineSin[31] = {};
};

// The twiddles (e, f) = (cos, -sin) of pi k / H of the real post- and
// pre-processing of an H-point transform: cos[k] and sin[k] when cos is not
// null, else the product of coarse[k >> shift] and fine[k mod 2^shift]
// (shift >= 3).
struct PostTwiddles {
    const double* cos = nullptr;
    const double* sin = nullptr;
    const double* coarseCos = nullptr;
    const double* coarseSin = nullptr;
    const double* fineCos = nullptr;
    const double* fineSin = nullptr;
    int shift = 0;
};

// The bit-reversed loads go by tiles of 2^q x 2^q points, q = LoadTileBits(M);
// LoadPieces(M) tiles in all, each independent of the others.
constexpr int LoadTileBits(int M) {
    return M / 2 < 5 ? M / 2 : 5;
}
constexpr int LoadPieces(int M) {
    return 1 << (M - 2 * LoadTileBits(M));
}
// The stages the loads already run on each tile's rows (stages 1 .. 3 once
// a row has 8 points), so that runStages begins after them.
constexpr int LoadStages(int M) {
    return LoadTileBits(M) >= 3 ? 3 : 0;
}

struct Kernels {
    // The forward transform's input in bit-reversed order, with its first
    // LoadStages(M) stages made: point i of the 2^M-point transform is
    // (x[2i], x[2i+1]). Only the tiles begin .. end
    // - 1 (of LoadPieces(M)) are made, so that pieces can run on several
    // threads.
    void (*loadForward)(int M, const double* x, double* re, double* im, int begin, int end);
    // Stages LoadStages(M) + 1 .. M of an in-place decimation-in-time
    // transform of n = 2^M points whose input is in bit-reversed order with
    // the stages before made, as the loads leave it. Polls
    // the run control (when not null) between blocks and between the stages
    // over all points.
    void (*runStages)(int M, double* re, double* im, const StageTwiddles& tw, TRunControl* control);
    // The forward transform's real post-processing of bins 1 .. H - 1 of an
    // H-point transform (H >= 2) still to be scaled by c; see the source.
    // Bins k and H - k are made together: only the k from kBegin below kEnd
    // with k <= H / 2 (ends multiples of 8, or H / 2 + 1), each with H - k,
    // so that pieces can run on several threads.
    void (*postProcess)(int H, const double* dr, const double* di, double c, double h,
                        PostTwiddles w, double* out, int kBegin, int kEnd);
    // The inverse transform's samples from its H-point transform:
    // y[2n] = re[n] c and y[2n + 1] = im[n] (-c), for n = begin .. end - 1
    // (ends multiples of 4, or H).
    void (*storeInverse)(const double* re, const double* im, double c, double* y, int begin,
                         int end);
    // y[i] = sum over t = 0 .. taps - 1, ascending, of w[t] x[i + t], for
    // i = 0 .. count - 1; the sum starts from y[i] when accumulating, else
    // from +0.0, so that a long sum may be made in consecutive tap ranges.
    void (*convolve)(const double* x, const double* w, int taps, double* y, int count,
                     bool accumulate);

    // runStages in independent pieces, for several threads. For M > kInnerStages: innerBlocks runs
    // stages 4 .. kInnerStages on blocks first .. last - 1 of 2^kInnerStages points; then, for s =
    // kInnerStages + 1, + 3, ... up to M in turn, outerColumns runs stage s (with s + 1 when s < M)
    // on columns jBegin .. jEnd - 1 (multiples of 8, at most 2^(s-1)) of every group. Together they
    // do exactly runStages' butterflies.
    void (*innerBlocks)(int M, double* re, double* im, const StageTwiddles& tw, int firstBlock,
                        int lastBlock);
    void (*outerColumns)(int M, int s, double* re, double* im, const StageTwiddles& tw, int jBegin,
                         int jEnd);

    // The inverse transform's input: the 2^M = H points, conjugated, whose
    // transform interleaves the samples, made from the split spectrum y of
    // 2H samples (see the source), in natural order; points k and H - k
    // together, for the k from begin below end with k <= H / 2 (ends
    // multiples of 8, or H / 2 + 1), so that pieces can run on several
    // threads. re and im may be y and y + H themselves (in place).
    // loadInPlace or loadSplit then puts them in bit-reversed order.
    void (*preInverse)(int M, const double* y, double* re, double* im, PostTwiddles w, int begin,
                       int end);
    // Then the 2^M points of re, im in bit-reversed order, in place, with the
    // first LoadStages(M) stages made: tiles as loadForward's, each tile mid
    // of begin .. end - 1 with mid <= rev(mid) together with the tile
    // rev(mid) (rev reversing M - 2 LoadTileBits(M) bits).
    void (*loadInPlace)(int M, double* re, double* im, int begin, int end);
    // loadForward's work from 2^M points in the split layout, point i at
    // (xr[i], xi[i]), apart from re and im.
    void (*loadSplit)(int M, const double* xr, const double* xi, double* re, double* im, int begin,
                      int end);
};

// The poll of runStages, built once for every build: `done` of `total`
// units of work are done; throws RunStopped on a stop request.
void PollStages(TRunControl* control, int done, int total);

// The best build for this processor.
const Kernels& Best();
// The plain build, available everywhere.
const Kernels& Plain();
// How many builds this processor can run, and build i of them (0 is the
// plain one, the last is Best()).
int BuildCount();
const Kernels& Build(int i);

} // namespace fftkernels
