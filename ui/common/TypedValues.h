#pragma once
// Values typed into the windows, read as a script reads them and refused
// with the script's own message instead of becoming a silent 0: an
// expression where a script takes one (with strict names, so that a
// misspelt name is refused rather than read as 0), a whole number where it
// takes one, a text whose brackets the script runner accepts. The
// expressions are evaluated against the session's table as it stands.
//
// Window thread only, with the session free (BackgroundRun.h).
#include <string>

class TParameter;
class TSession;

// True with `value` when `text` is an expression that evaluates; otherwise
// false with the runner's message for its brackets ("Unmatching braces",
// "Internal brackets stack underflow") or the evaluator's ("zz is not
// defined").
bool ReadExpression(TSession& session, const std::string& text, double& value,
                    std::string& message);
// True with `value` for a whole number in decimal, blanks around allowed;
// otherwise false with "'TEXT' is not a valid integer value".
bool ReadWholeNumber(const std::string& text, int& value, std::string& message);
// Sets `param` from `text` as the script would take it (an expression for a
// ptDbl, a whole number for a ptInt, a text with balanced brackets for a
// ptStr); false with the message, leaving `param` as it was, otherwise.
bool ReadParameter(TSession& session, TParameter& param, const std::string& text,
                   std::string& message);
