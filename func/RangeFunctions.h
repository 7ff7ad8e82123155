#pragma once
// Functions that work on a range of samples given by the "first" and "last"
// parameters: "Fill", "Copy" and "Histogram".
//
// The range is normalised against the signal it indexes and stored back
// into "first" and "last"; a negative last means up to the end. An empty
// range changes nothing.
#include "func/FuncBase.h"

class TFuncFill : public TFuncBase {
public:
    TFuncFill();
    bool Execute() override;
};

// Copies source samples first .. last to the target from dest on. Fails with
// "Can not copy data [first, last, dest] <target size> <source size>" when
// the range or the destination does not fit, followed by what does not fit
// and what to give instead.
class TFuncCopy : public TFuncTwoBlocks {
public:
    TFuncCopy();
    bool Execute() override;
};

// Counts the source samples of the range into the bins that the target's
// samples stand for (adding to what the target holds). With min = max the
// bins span the range's extremes. A one-sample target is one bin from min to
// max that counts every sample.
class TFuncHist : public TFuncTwoBlocks {
public:
    TFuncHist();
    bool Execute() override;
};
