// Runs arbitrary bytes as a script against a fixed set of signals (empty,
// tiny, odd, non-power-of-two, a power spectrum, a complex spectrum) with
// every function at its default parameters. Statements may fail with a
// message or end the run with a platform error; nothing may reach a
// programming-error check. Scripts that create signals are skipped: their
// sizes only measure how much memory the machine will give.
#include "eval/Evaluator.h"
#include "platform/Assert.h"
#include "platform/Errors.h"
#include "platform/Text.h"
#include "platform/UserInterface.h"
#include "script/LineList.h"
#include "script/ScriptRunner.h"
#include "script/Session.h"
#include "tests/support/RecordingUserInterface.h"
#include "tests/support/Signals.h"

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

// Every input starts from the same session: the functions with their
// default parameters and these signals.
TSession& FreshSession() {
    static TSession session;
    session.Reset();
    TDataManager& r = session.DataManager;
    AddSignal(r, "e", {}, dmTime);
    AddSignal(r, "a", {2.5}, dmTime);
    AddSignal(r, "b", {-1, 3}, dmTime);
    AddSignal(r, "c", {0, -2, 0}, dmTime);
    AddSignal(r, "d", {0, 1, 0, 0, -3, 4, 0, 0, 0, 9, 0, 0}, dmTime);
    AddSignal(r, "p", {4, 1, 0, 9, 0, 0, 0, 0}, dmPower);
    AddSignal(r, "x", {1, 2, 0, -1, 3, 0, 0.5, 2}, dmComp);
    AddSignal(r, "data_1", {1, -2, 3, 0, 0, 5, -6, 7, 1, 1, 0, 2, 0, 0, 3, 4}, dmTime);
    AddSignal(r, "data_2", {1, 0, 1}, dmTime);
    return session;
}

bool CreatesSignals(const std::string& script) {
    for (std::size_t i = 0; i + 6 <= script.size(); ++i)
        if (SameText(std::string_view(script).substr(i, 6), "create"))
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string script(reinterpret_cast<const char*>(data), size);
    if (size > 4096 || CreatesSignals(script))
        return 0;
    static TRecordingUserInterface ui;
    ui.Clear();
    SetUserInterface(&ui);
    TSession& session = FreshSession();
    TLineList variables;
    variables.SetText(ResetVariables(session));
    std::string output;
    int offset = 0;
    try {
        const bool ok = RunScript(session, script, offset, variables, output);
        TONDRA_ASSERT(ok || !output.empty()); // a failure says why
    } catch (const PlatformError&) {
    } catch (const std::bad_alloc&) {
    }
    return 0;
}
