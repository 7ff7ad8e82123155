/*
 * Thin script wrappers around Block methods that rewrite one signal in place. A constructor
 * declares the parameters, with data_1 as the default target, and Execute passes the work on.
 * Plain transforms hand a Block member function to TransformTarget, whereas those that need
 * arguments resolve the target themselves and call the method on the block from WriteSignal.
 */
#include "func/Transforms.h"

#include "signal/Block.h"

TFuncSqrt::TFuncSqrt() : TFuncBase("Sqrt", "") {
    AddParam("target", "data_1", 0);
}

bool TFuncSqrt::Execute() {
    return TransformTarget(&Block::SignedSqrt);
}

TFuncLinc::TFuncLinc() : TFuncBase("Link", "") {
    AddParam("target", "data_1", 0);
}

bool TFuncLinc::Execute() {
    if (ResolveSignal("target") == nullptr)
        return false;
    // LinkZeros takes the run control, so the call is written out here, after the check that the
    // target resolves.
    WriteSignal("target").LinkZeros(&Control());
    return true;
}

TFuncPowX10::TFuncPowX10() : TFuncBase("Power10", "") {
    AddParam("target", "data_1", 0);
}

bool TFuncPowX10::Execute() {
    // A decibel conversion rather than a bare power of ten; Log10 below uses its counterpart,
    // ToDecibel.
    return TransformTarget(&Block::FromDecibel);
}

TFuncLogX10::TFuncLogX10() : TFuncBase("Log10", "") {
    AddParam("target", "data_1", 0);
}

bool TFuncLogX10::Execute() {
    return TransformTarget(&Block::ToDecibel);
}

TFuncHerm::TFuncHerm() : TFuncBase("Hermith", "Fills zero values using Hermith polynome") {
    AddParam("target", "data_1", 0);
    AddParam("closed", int32_t{0}, 1);
}

bool TFuncHerm::Execute() {
    if (ResolveSignal("target") == nullptr)
        return false;
    // Any closed value other than 0 counts as true.
    WriteSignal("target").HermiteZeros(GetParam("closed")->GetInt() != 0, &Control());
    return true;
}

TFuncCenter::TFuncCenter() : TFuncBase("Center", "Eliminates DC signal component") {
    AddParam("target", "data_1", 0);
}

bool TFuncCenter::Execute() {
    return TransformTarget(&Block::Center);
}

TFuncLimit::TFuncLimit() : TFuncBase("Limit", "Limits signal") {
    AddParam("target", "data_1", 0);
    AddParam("min", -1.0, 1);
    AddParam("max", 1.0, 2);
}

bool TFuncLimit::Execute() {
    if (ResolveSignal("target") == nullptr)
        return false;
    // The lower bound goes first. Both are read as doubles, in keeping with the floating-point
    // defaults -1.0 and 1.0.
    WriteSignal("target").Limit(GetParam("min")->GetDbl(), GetParam("max")->GetDbl());
    return true;
}

TFuncAbs::TFuncAbs() : TFuncBase("Abs", "Changes sign of negative values") {
    AddParam("target", "data_1", 0);
}

bool TFuncAbs::Execute() {
    return TransformTarget(&Block::Abs);
}

TFuncIntegral::TFuncIntegral()
    : TFuncBase("Integral", "Fills signal with it's running sum, i.e. integral") {
    AddParam("target", "data_1", 0);
}

bool TFuncIntegral::Execute() {
    return TransformTarget(&Block::Integral);
}

TFuncDeriv::TFuncDeriv()
    : TFuncBase("Derivate", "Fills signal with it's running difference, i.e. derivative") {
    AddParam("target", "data_1", 0);
}

bool TFuncDeriv::Execute() {
    return TransformTarget(&Block::Derivative);
}
