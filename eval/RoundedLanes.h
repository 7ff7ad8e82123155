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
// Every build gives the same bits: the plain one, and those for AVX2 with
// FMA and for AVX-512, chosen at run time by what the processor has.
#include <cstddef>

enum class TRoundedOp : unsigned char { Add, Sub, Mul };

// out[j] = double(long double(l[j * ls]) op long double(r[j * rs])) for
// j < m. False, with `out` unspecified, when an operand or a result is not
// finite: those need the checks of the evaluation rules.
bool RoundedLanes(TRoundedOp op, int m, const double* l, std::size_t ls, const double* r,
                  std::size_t rs, double* out);

// The builds this processor runs (1 to 3) and each of them, the last being
// RoundedLanes': for tests that compare them.
int RoundedLanesBuilds();
bool RoundedLanesOfBuild(int build, TRoundedOp op, int m, const double* l, std::size_t ls,
                         const double* r, std::size_t rs, double* out);
