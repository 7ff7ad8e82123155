#pragma once
// "Formula": sets the target's samples first .. last to the value of an
// expression evaluated for each sample, with "x" (the sample's abscissa,
// start + k * interval), "n" (its index k) and "y" (its value before the
// call) bound; every other name is a variable of the table.
//
// The samples are computed into an array of their own: a parse error (the
// parser's message), an evaluation error (its message) or a platform error
// (thrown, as for any expression) leaves the target as it was. A sample
// reference to the target reads the values from before the call. The range
// follows GetRange; an empty range does nothing and succeeds, but a
// malformed expression still fails. When the range is at least half of the
// target and no view shares the target's samples, the finished array, with
// the samples outside the range copied in, takes the target's place and the
// target's old array is kept (or goes to the undo history, which keeps the
// former block then); otherwise the range is copied into the target.
//
// The array is kept for the next call, so that repeated calls on long
// signals write memory they already have instead of fresh pages; it counts
// against the sample budget like any array until ReleaseResults or the next
// call that needs more.
#include "func/FuncBase.h"

#include <cstddef>
#include <memory>

class TFuncFormula : public TFuncBase {
public:
    TFuncFormula();
    bool Execute() override;
    // Gives the kept copy back.
    void ReleaseResults();

private:
    struct TFreeSamples {
        void operator()(double* p) const;
    };
    std::unique_ptr<double[], TFreeSamples> m_pResults;
    std::size_t m_iResultCapacity = 0;
};
