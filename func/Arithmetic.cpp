/*
 * Binds the arithmetic operations of Block to script functions. The constructors declare
 * parameters, while Execute does the work: the two-signal functions pass a Block member pointer to
 * CombineBlocks, and the two with a constant look up the target themselves before they write.
 */
#include "func/Arithmetic.h"

#include "signal/Block.h"

TFuncAddB::TFuncAddB() : TFuncTwoBlocks("Add", "Adds up source signal to target signal") {
    AddParam("target", "data_1", 0);
    AddParam("source", "data_2", 1);
}

bool TFuncAddB::Execute() {
    return CombineBlocks(&Block::Add);
}

TFuncSubB::TFuncSubB() : TFuncTwoBlocks("Subtract", "Subtracts source signal from target signal") {
    AddParam("target", "data_1", 0);
    AddParam("source", "data_2", 1);
}

bool TFuncSubB::Execute() {
    return CombineBlocks(&Block::Subtract);
}

TFuncMubB::TFuncMubB() : TFuncTwoBlocks("Multiply", "Multiplies target signal by source signal") {
    AddParam("target", "data_1", 0);
    AddParam("source", "data_2", 1);
}

bool TFuncMubB::Execute() {
    return CombineBlocks(&Block::Multiply);
}

TFuncDibB::TFuncDibB() : TFuncTwoBlocks("Divide", "Divides target signal by source signal") {
    AddParam("target", "data_1", 0);
    AddParam("source", "data_2", 1);
}

bool TFuncDibB::Execute() {
    return CombineBlocks(&Block::Divide);
}

TFuncEnv::TFuncEnv()
    : TFuncTwoBlocks("Biggest", "Replaces target samples by bigger values of source signal") {
    AddParam("target", "data_1", 0);
    AddParam("source", "data_2", 1);
}

bool TFuncEnv::Execute() {
    return CombineBlocks(&Block::Biggest);
}

TFuncAddV::TFuncAddV() : TFuncBase("AddVal", "Adds value to target signal samples") {
    AddParam("target", "data_1", 0);
    // The literal must stay a double: 0.0 picks the ptDbl overload of AddParam, so a script
    // argument is evaluated as an expression and GetDbl in Execute passes its kind check.
    AddParam("value", 0.0, 1);
}

bool TFuncAddV::Execute() {
    // The lookup has to come first, because WriteSignal asserts that the signal exists. On failure
    // ResolveSignal has already set the message.
    if (ResolveSignal("target") == nullptr)
        return false;
    WriteSignal("target").AddValue(GetParam("value")->GetDbl());
    return true;
}

TFuncMulV::TFuncMulV() : TFuncBase("MultiplyVal", "Multiplies target signal samples by value") {
    AddParam("target", "data_1", 0);
    AddParam("value", 0.0, 1);
}

bool TFuncMulV::Execute() {
    if (ResolveSignal("target") == nullptr)
        return false;
    WriteSignal("target").MultiplyValue(GetParam("value")->GetDbl());
    return true;
}
