/*
 * The order matters: the session is reset before its variables fill the list, and the script runs
 * last.
 */
#include "tests/support/FreshRun.h"

#include "eval/Evaluator.h"
#include "script/LineList.h"
#include "script/ScriptRunner.h"
#include "script/Session.h"

bool RunFresh(TSession& session, const std::string& script, std::string& output) {
    session.Reset();
    TLineList variables;
    variables.SetText(ResetVariables(session));
    output.clear();
    int offset = 0;
    return RunScript(session, script, offset, variables, output);
}
