#pragma once
// The state one run works on: the signal registry, the variable table, the
// random state of rnd() and the run's stop
// and progress control. A session owns one (script/Session.h) and every
// expression, sample reference and library function of its runs reaches
// state through it, never through the process.
//
// Only the thread running the session's work may touch it, except Control,
// whose stop requests and progress any thread may use.
#include <cstdint>

#include "eval/VariableTable.h"
#include "platform/RunControl.h"
#include "signal/DataManager.h"

struct TRunState {
    TRunState() = default;
    TRunState(const TRunState&) = delete;
    TRunState& operator=(const TRunState&) = delete;

    // Empty registry (current name "0"), empty table, random state 1, no
    // stop pending.
    void ResetRunState();

    TDataManager DataManager;
    VariableTable Variables;
    // rnd(): state = state * 22695477 + 1 per draw; 1 at the start.
    uint64_t RandomState = 1;
    TRunControl Control;
    // Strict names: reading a name the table does not hold fails the
    // statement with "<name> is not defined" instead of inserting it with 0.
    // Off by default, the script language's own rule. A setting of the
    // state's owner: ResetRunState keeps it.
    bool StrictNames = false;
};
