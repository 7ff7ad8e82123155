#pragma once
// The registry of the library functions: every function object of the
// program, found by its exact script name.
//
// The registry owns the functions; each is one shared object, so parameter
// values set by a script call or the signal window stay for the next use.
// Each session has one, whose functions work on the session's run state;
// only the thread running the session's work may call it.
#include <list>
#include <memory>
#include <string>

#include "func/FuncBase.h"

class TFuncManager {
public:
    // Creates the 29 functions with their default parameters, working on
    // `state`.
    explicit TFuncManager(TRunState& state);
    TFuncManager(const TFuncManager&) = delete;
    TFuncManager& operator=(const TFuncManager&) = delete;

    // Exact, case-sensitive; null when no function has that name.
    TFuncBase* FindFunction(const std::string& name) const;
    // Every name followed by "\n", in list order: the reverse of the order
    // of registration, so "Formula" comes first and "FFT" last.
    std::string GetFunctionNames() const;

    // Every function again with its default parameters and no message.
    void Reset();

private:
    void RegisterAll();

    TRunState& m_State;
    std::list<std::unique_ptr<TFuncBase>> m_Functions;
};
