#pragma once
// The signals a script run may change, for the undo history to keep before
// the run: every registered signal whose name the script's text holds, and
// the signals that the text-parameters of the library functions it calls
// name as they stand (a call that leaves out its target uses the one it
// remembers). Signals the run creates need no keeping: the history finds
// them after it. Plain work on texts and a session between runs.
#include <string>
#include <vector>

class TSession;

std::vector<std::string> ScriptSignals(const std::string& script, const TSession& session);
