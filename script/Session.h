#pragma once
// A session: everything the runs of one user work on. Its run state holds
// the signal registry `DataManager`, the variable table `Variables`, the
// random state, the evaluator's stacks and the run control; beside it live
// the function registry `FuncManager` with every parameter value and
// message, and the parsed expressions of recent statements. Sessions are
// independent: two of them may run on two threads at once.
//
// Only one thread at a time may work with a session: the one running its
// script or function, or, between runs, the thread that owns it. Control's
// stop requests and progress may come from any thread.
#include "eval/RunState.h"
#include "func/FuncManager.h"
#include "script/ParsedExpressions.h"

class TSession : public TRunState {
public:
    TSession();
    TSession(const TSession&) = delete;
    TSession& operator=(const TSession&) = delete;

    // Back to the start state: no signals (current name "0"), an empty
    // variable table, random state 1, every function with its default
    // parameters, no parsed expressions, no stop pending.
    void Reset();

    TFuncManager FuncManager;
    TParsedExpressions ParsedExpressions;
    // Strict parameters: a "!" call that leaves out a parameter holding
    // another value than its default fails, naming it
    // (script/RememberedValues.h). tondra-run's --strict and the desktop's
    // strict switch set it with StrictNames; Reset keeps it.
    bool StrictParameters = false;
};
