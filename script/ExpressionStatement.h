#pragma once
// An expression statement: "name = expression" assigns (a variable or a
// sample such as "[s:3]"), an expression alone prints its value with "%g".
#include <string>

class TSession;

// Appends the printed value or the failure message (each ended by CR LF) to
// `output`; `variables` is the run's variables text, loaded before and saved
// after the evaluation, against the session's table. False when the
// statement failed.
bool RunExpressionStatement(TSession& session, const std::string& statement, std::string& output,
                            std::string& variables);
