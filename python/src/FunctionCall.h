#pragma once
// The arguments of a library function's call from Python, as numpy and
// scipy users expect them: positional arguments go to the parameters by
// script position, keywords by name; a parameter left out (or None) takes
// the catalogue's default, and only the value KEEP keeps what the last use
// of the function left. A str is read as the script reads it (an expression
// for a number), numbers are stored as they are, a signal parameter takes a
// str.
//
// Python threads with the GIL held, on the thread that works with the
// function's session.
#include <pybind11/pybind11.h>

#include <string>
#include <utility>
#include <vector>

class TFuncBase;
class TFuncManager;
class TParameter;

// The object that keeps a parameter's value; once, at import.
void SetKeepObject(pybind11::handle keep);

// Assigns every parameter of `f`. Too many arguments, an unknown keyword, a
// parameter given twice or a value of the wrong kind raise TypeError; a
// number that is not finite or does not fit, or a text with a zero byte,
// ValueError. An expression's own failure propagates (MessageError,
// PlatformError) with the parameters before it assigned.
void BindArguments(TFuncBase& f, const pybind11::args& args, const pybind11::kwargs& kwargs);

// One run of a library function's Execute and how it ended. Run catches what
// ends a run (a stop, a platform error, running out of memory; Failure holds its text), so that it
// can go without the GIL; Raise then raises it, or the function's refusal, as
// the module's error.
struct TExecution {
    bool Ok = false;
    bool Stopped = false;
    std::string Failure;

    void Run(TFuncBase& f);
    void Raise(const TFuncBase& f) const;
};

// The functions of a fresh session, never run: the catalogue with its
// defaults.
const TFuncManager& CatalogueFunctions();

// The parameters of `f` (name, parameter) by script position.
std::vector<std::pair<const std::string*, TParameter*>> ParametersByPosition(const TFuncBase& f);
