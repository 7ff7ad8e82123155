#include "script/Session.h"

TSession::TSession() : FuncManager(*this), ParsedExpressions(*this) {}

void TSession::Reset() {
    // The trees point into the state: dropped before it is.
    ParsedExpressions.Clear();
    FuncManager.Reset();
    ResetRunState();
}
