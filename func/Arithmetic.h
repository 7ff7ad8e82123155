#pragma once
// Arithmetic between two signals ("Add", "Subtract", "Multiply", "Divide",
// "Biggest") and with a constant ("AddVal", "MultiplyVal").
//
// The target is changed in place, the source only read. A source of another
// size acts as if cut or padded with zeros to the target's size.
#include "func/FuncBase.h"

class TFuncAddB : public TFuncTwoBlocks {
public:
    TFuncAddB();
    bool Execute() override;
};

class TFuncSubB : public TFuncTwoBlocks {
public:
    TFuncSubB();
    bool Execute() override;
};

class TFuncMubB : public TFuncTwoBlocks {
public:
    TFuncMubB();
    bool Execute() override;
};

class TFuncDibB : public TFuncTwoBlocks {
public:
    TFuncDibB();
    bool Execute() override;
};

class TFuncEnv : public TFuncTwoBlocks {
public:
    TFuncEnv();
    bool Execute() override;
};

class TFuncAddV : public TFuncBase {
public:
    TFuncAddV();
    bool Execute() override;
};

class TFuncMulV : public TFuncBase {
public:
    TFuncMulV();
    bool Execute() override;
};
