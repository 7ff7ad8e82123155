#pragma once
// Runs a script: cuts it into statements (";" and line breaks outside
// brackets), runs each expression statement or "!" command in order, and
// stops at the first one that fails.
#include <functional>
#include <string>
#include <string_view>

class TSession;

// The variables list of a window or of tondra-run: its lines as one text
// (each line followed by CR LF), and replacing all lines from one text (split
// at CR LF, CR or LF; a final line break adds no empty line).
class ILineList {
public:
    virtual ~ILineList() = default;
    virtual std::string Text() const = 0;
    virtual void SetText(const std::string& text) = 0;
};

// Runs `script` (up to its first zero character, if any) in `session`, on
// the calling thread. Appends what the statements print or report to
// `output`. Returns true when every statement
// succeeded; otherwise `failOffset` is the byte offset in the script at which
// the run failed. The variables list is read once at the start and written
// back at the end (not after a bracket error).
//
// A PlatformError or std::bad_alloc ends the run: the variables list is still
// written back and the output gathered so far stays in `output`; then the
// error is rethrown for the caller to show.
//
// `printed`, when given, is called on the running thread after each statement
// that added to `output`, with the bytes it added, so that a caller can show
// them while the run goes on. What the run appends after its last statement
// (a stop's "Stopped", a bracket error) comes only in `output`.
//
// Under the session's StrictNames the table is loaded from the variables
// list before the first statement, so that every statement, commands
// included, reads the names the list gives.
//
// The session's run control is polled before every statement and inside
// long functions. A stop request ends the run there like a failure: the
// line "Stopped" is appended, the variables list is written back,
// `failOffset` is the offset of the statement that was running, and the
// signals are as that statement found them. The control is not cleared
// here: its owner clears it before the run.
using PrintedOutput = std::function<void(std::string_view printed)>;
bool RunScript(TSession& session, const std::string& script, int& failOffset, ILineList& variables,
               std::string& output, const PrintedOutput& printed = {});

// The 1-based line and column of byte `offset` of `script`, as the editor
// counts them: CR LF, LF and CR each end a line.
void LineAndColumn(const std::string& script, int offset, int& line, int& column);
