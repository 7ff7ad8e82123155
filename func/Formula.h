#pragma once
// "Formula": sets the target's samples first .. last to the value of an
// expression evaluated for each sample, with "x" (the sample's abscissa,
// start + k * interval), "n" (its index k) and "y" (its value before the
// call) bound; every other name is a variable of the table.
//
// The samples are computed into a copy: a parse error (the parser's message),
// an evaluation error (its message) or a platform error (thrown, as for any
// expression) leaves the target as it was. A sample reference to the target
// reads the values from before the call. The range follows GetRange; an
// empty range does nothing and succeeds, but a malformed expression still
// fails.
#include "func/FuncBase.h"

class TFuncFormula : public TFuncBase {
public:
    TFuncFormula();
    bool Execute() override;
};
