#pragma once
// + - * over lanes of doubles whose result is rounded to double: the bits
// of the evaluation rules (the operation in extended precision, then
// rounded to double) computed in double arithmetic, a few lanes at a time.
//
// Why by hand: rounding an extended result to double gives the double
// result itself except where the extended rounding lands on a tie of the
// double grid. The exact error of the double operation (TwoSum for a sum;
// for a product FMA where the processor has it, Dekker's split elsewhere)
// tells those lanes, which are then computed in extended precision; so are
// tiny results. Measured on !Formula's y*2+1 this is several times faster
// than the extended operations (bench/formula_bench.cpp).
//
// A chain of such operations on one value, each with an operand that is the
// same for every lane (y*2+1, abs(y)+1e-12), runs in one pass: in registers
// for AVX-512, where a product by a power of two needs no check but its
// range; a lane near a tie anywhere in the chain is computed again in
// extended precision from its start.
//
// Every build gives the same bits: the plain one, and those for AVX2 with
// FMA and for AVX-512, chosen at run time by what the processor has.
#include <cstddef>

enum class TRoundedOp : unsigned char { Add, Sub, Mul };

// One step of a chain: the value v becomes v + c, v - c, c - v, v * c
// (each by the evaluation rules: in extended precision, rounded to
// double), -v or |v|.
enum class TChainOp : unsigned char { Add, Sub, SubFrom, Mul, Negate, Abs };
struct TChainStep {
    TChainOp op = TChainOp::Add;
    double c = 0.0;
};

// out[j] = double(long double(l[j * ls]) op long double(r[j * rs])) for
// j < m. False, with `out` unspecified, when an operand or a result is not
// finite: those need the checks of the evaluation rules.
bool RoundedLanes(TRoundedOp op, int m, const double* l, std::size_t ls, const double* r,
                  std::size_t rs, double* out);

// out[j] = the `count` steps (count >= 1) applied in turn to in[j], for
// j < m; `out` does not overlap `in`. False, with `out` unspecified, when a
// value on the way is not finite.
bool RoundedChain(const TChainStep* steps, int count, int m, const double* in, double* out);

// The builds this processor runs and each of them, `build` from 0 (the
// plain one) to RoundedLanesBuilds() - 1, the last being RoundedLanes' and
// RoundedChain's: for tests that compare them.
int RoundedLanesBuilds();
bool RoundedLanesOfBuild(int build, TRoundedOp op, int m, const double* l, std::size_t ls,
                         const double* r, std::size_t rs, double* out);
bool RoundedChainOfBuild(int build, const TChainStep* steps, int count, int m, const double* in,
                         double* out);
