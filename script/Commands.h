#pragma once
// The "!" statements: create, remove and show a signal, or call a library
// function by name with positional parameters.
#include <string>
#include <string_view>
#include <vector>

class TSession;

// Runs one command statement (its first character is "!"). Appends its
// messages, each ended by CR LF, to `output` and returns false when it
// failed. `variables` is the run's variables text (no command uses it);
// expressions are evaluated against the session's table as it stands.
// Floating-point platform errors of the evaluator are not caught.
bool RunCommandStatement(TSession& session, const std::string& statement, std::string& output,
                         std::string& variables);

// Splits the text after a command's "(" into trimmed parameters at ";". The
// list ends at the ")" that closes the command's "("; parentheses inside a
// parameter are counted, so "(1+2)/4" stays one parameter. Throws
// MessageError "Wrong function parameters '<text>'" when no such ")" exists.
// The list always holds at least one (possibly empty) entry.
std::vector<std::string> SplitParameters(std::string_view text);

// The same cut with each parameter's place: its offset in `text` and its
// untrimmed text. `closed` tells whether a ")" closes the list; without one
// the parameters found up to the end are returned.
struct TParameterText {
    int offset;
    std::string text;
};
std::vector<TParameterText> ParameterTexts(std::string_view text, bool& closed);
