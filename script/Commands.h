#pragma once
// The "!" statements: create, remove and show a signal, or call a library
// function by name with positional parameters.
#include <string>

// Runs one command statement (its first character is "!"). Appends its
// messages, each ended by CR LF, to `output` and returns false when it
// failed. `variables` is the run's variables text (no command uses it).
bool RunCommandStatement(const std::string& statement, std::string& output, std::string& variables);
