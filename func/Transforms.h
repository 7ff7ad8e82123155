#pragma once
// Functions that transform one signal in place, sample by sample or along
// the signal: "Sqrt", "Link", "Power10", "Log10", "Hermith", "Center",
// "Limit", "Abs", "Integral", "Derivate". None changes the target's size or
// attributes.
#include "func/FuncBase.h"

class TFuncSqrt : public TFuncBase {
public:
    TFuncSqrt();
    bool Execute() override;
};

class TFuncLinc : public TFuncBase {
public:
    TFuncLinc();
    bool Execute() override;
};

class TFuncPowX10 : public TFuncBase {
public:
    TFuncPowX10();
    bool Execute() override;
};

class TFuncLogX10 : public TFuncBase {
public:
    TFuncLogX10();
    bool Execute() override;
};

class TFuncHerm : public TFuncBase {
public:
    TFuncHerm();
    bool Execute() override;
};

class TFuncCenter : public TFuncBase {
public:
    TFuncCenter();
    bool Execute() override;
};

class TFuncLimit : public TFuncBase {
public:
    TFuncLimit();
    bool Execute() override;
};

class TFuncAbs : public TFuncBase {
public:
    TFuncAbs();
    bool Execute() override;
};

class TFuncIntegral : public TFuncBase {
public:
    TFuncIntegral();
    bool Execute() override;
};

class TFuncDeriv : public TFuncBase {
public:
    TFuncDeriv();
    bool Execute() override;
};
