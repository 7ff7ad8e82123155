#pragma once
// The colours of a line of script, found by the runner's own readers: the
// statement splitter cuts the line, a statement that begins with "#" is a
// comment, "!" and a command or library function name is a command, and
// the expression reader cuts and parses each expression, so that what is
// coloured a number, a function or a sample reference is what the runner
// reads as one, and what the runner would refuse (a "#" after a statement,
// "x1", the unknown "!fft" or "zz(1)", an operator without its operand as
// in "[s:2+]") is coloured as an error, with the runner's message. Lines are
// read on their own, or with the earlier lines of a statement continued
// inside brackets.
//
// The thread that owns `scratch`: the parse of an expression uses a run
// state of its own, never a session's; it evaluates nothing, not even the
// indexes of sample references.
#include <functional>
#include <string>
#include <vector>

struct TRunState;

enum class TColourKind : unsigned char {
    ckComment,
    ckCommand,
    ckFunction,
    ckNumber,
    ckSample,
    ckError,
};

struct TColourSpan {
    int begin; // byte offset in the line
    int length;
    TColourKind kind;
    // For an error, the runner's message ("Missing operand of '+'").
    std::string reason;
};

// True for the name of a library function ("FFT", "Formula").
using IsFunctionName = std::function<bool(const std::string& name)>;

// The coloured spans of `line` (without its line break), in order.
// `before` is the text of the lines before it that the statement open at
// its start began on, each with its line break (empty when the line starts
// outside brackets), so that a statement continued inside brackets is
// coloured as the runner reads it; the spans are the line's own.
std::vector<TColourSpan> ScriptLineColours(const std::string& line,
                                           const IsFunctionName& isFunction, TRunState& scratch,
                                           const std::string& before = {});

// The depth of brackets after `line`, when `depth` were open before it, as
// the statement splitter counts them: a "#" ends what the line counts, and
// a closing bracket with none open leaves none (the runner would run
// nothing of that script).
int BracketDepthAfter(const std::string& line, int depth);
