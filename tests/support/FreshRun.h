#pragma once
// One run of a script as the desktop program's first run would make it: the
// session reset, the variables list holding e and Pi.
#include <string>

struct TSession;

// Resets `session`, runs `script` with a fresh variables list and returns
// RunScript's result; `output` receives the run's output.
bool RunFresh(TSession& session, const std::string& script, std::string& output);
