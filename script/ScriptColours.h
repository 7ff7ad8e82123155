#pragma once
// The colours of a line of script, found by the runner's own readers: the
// statement splitter cuts the line, a statement that begins with "#" is a
// comment, "!" and a command or library function name is a command, and
// the expression reader cuts and parses each expression, so that what is
// coloured a number, a function or a sample reference is what the runner
// reads as one, and what the runner would refuse (a "#" after a statement,
// "x1", the unknown "!fft" or "zz(1)") is coloured as an error. Lines are
// read on their own (a statement continued on the next line inside
// brackets is coloured as far as this line shows it).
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
};

// True for the name of a library function ("FFT", "Formula").
using IsFunctionName = std::function<bool(const std::string& name)>;

// The coloured spans of `line` (without its line break), in order.
std::vector<TColourSpan> ScriptLineColours(const std::string& line,
                                           const IsFunctionName& isFunction, TRunState& scratch);
