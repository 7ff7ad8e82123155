/*
 * Creates one object of each library function, ties it to the session's run state and finds it
 * again by name. Construction and Reset share RegisterAll, so both give the same functions in the
 * same order.
 */
#include "func/FuncManager.h"

#include "func/Arithmetic.h"
#include "func/Filters.h"
#include "func/Formula.h"
#include "func/RangeFunctions.h"
#include "func/Resample.h"
#include "func/Spectral.h"
#include "func/Transforms.h"
#include "func/Welch.h"

TFuncManager::TFuncManager(TRunState& state) : m_State(state) {
    RegisterAll();
}

void TFuncManager::Reset() {
    // Destroys the function objects, so a pointer obtained from FindFunction before a Reset must
    // not be used after it. Parameter values and messages go with them.
    m_Functions.clear();
    RegisterAll();
}

void TFuncManager::RegisterAll() {
    // Each goes to the front, so lookups and the signal window's function
    // list see them in the reverse of this order: the last added first, FFT
    // last.
    auto add = [this](std::unique_ptr<TFuncBase> f) {
        // Attached before the function enters the list, so whatever a lookup returns already has
        // its state.
        f->AttachState(m_State);
        m_Functions.push_front(std::move(f));
    };
    add(std::make_unique<TFuncFFT>());
    add(std::make_unique<TFuncTFF>());
    add(std::make_unique<TFuncAddB>());
    add(std::make_unique<TFuncSubB>());
    add(std::make_unique<TFuncMubB>());
    add(std::make_unique<TFuncDibB>());
    add(std::make_unique<TFuncAddV>());
    add(std::make_unique<TFuncMulV>());
    add(std::make_unique<TFuncSqrt>());
    add(std::make_unique<TFuncLinc>());
    add(std::make_unique<TFuncPowX10>());
    add(std::make_unique<TFuncLogX10>());
    add(std::make_unique<TFuncEnv>());
    add(std::make_unique<TFuncHerm>());
    add(std::make_unique<TFuncFill>());
    add(std::make_unique<TFuncCopy>());
    add(std::make_unique<TFuncCenter>());
    add(std::make_unique<TFuncHist>());
    add(std::make_unique<TFuncLimit>());
    add(std::make_unique<TFuncAbs>());
    add(std::make_unique<TFuncIntegral>());
    add(std::make_unique<TFuncDeriv>());
    add(std::make_unique<TFuncHamming>());
    add(std::make_unique<TFuncSxx>());
    add(std::make_unique<TFuncSpDesn>());
    add(std::make_unique<TFuncModPhase>());
    add(std::make_unique<TFuncDeModPhase>());
    add(std::make_unique<TFuncConv>());
    add(std::make_unique<TFuncFormula>());
    add(std::make_unique<TFuncLowPass>());
    add(std::make_unique<TFuncHighPass>());
    add(std::make_unique<TFuncBandPass>());
    add(std::make_unique<TFuncBandStop>());
    add(std::make_unique<TFuncWelch>());
    // Added last, so it stands first in the list that FindFunction and GetFunctionNames walk.
    add(std::make_unique<TFuncResample>());
}

TFuncBase* TFuncManager::FindFunction(const std::string& name) const {
    // The first match wins. Were two functions to share a name, the one registered later would
    // hide the other.
    for (const auto& f : m_Functions)
        if (f->GetName() == name)
            return f.get();
    return nullptr;
}

std::string TFuncManager::GetFunctionNames() const {
    std::string names;
    for (const auto& f : m_Functions)
        names += f->GetName() + '\n';
    return names;
}
