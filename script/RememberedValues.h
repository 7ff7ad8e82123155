#pragma once
// Parameters that a "!" call leaves out keep the value of the function's
// last use. Where that value is not the one the function starts with, the
// call may compute something else than its text suggests (a "last" that an
// earlier call clamped to a short signal fills only the start of a long
// one), so the editor marks such calls and, under strict names, the runner
// refuses them. Plain work on texts and a function registry; the caller
// owns the session it reads.
#include <string>
#include <vector>

class TFuncBase;
class TFuncManager;

// A left-out parameter and the value it keeps.
struct TRememberedValue {
    std::string name;
    std::string value;
    std::string defaultValue;
    // The 1-based script line of the call that set it, or 0 when the
    // value comes from the function as it stands.
    int setOnLine = 0;
};

// The parameters of `f` at script positions `given` and beyond whose values
// differ from the function's defaults, in position order.
std::vector<TRememberedValue> RememberedValues(const TFuncBase& f, int given);

// The message of a call refused under strict names: "Formula leaves out
// last, which keeps 99 from an earlier call (its default is -1)".
std::string RememberedMessage(const std::string& function, const TRememberedValue& kept);

// The calls of `script` that leave out parameters holding other values than
// their defaults, as a run would find them: the registry's values as they
// stand, changed by each earlier call of the script in turn (by the texts it
// gives, so a range the run would clamp counts as given). `offset` is the
// byte offset of the call's "!". None for a script the runner would not
// run (a bracket error, unbalanced brackets).
struct TRememberedCall {
    int offset;
    std::string function;
    std::vector<TRememberedValue> kept;
};
std::vector<TRememberedCall> RememberedCalls(const std::string& script,
                                             const TFuncManager& functions);
