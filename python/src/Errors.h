#pragma once
// Raising the module's exceptions (tondra/_errors.py): FunctionError (a
// library function failed, with its message), SignalNotFoundError (also a
// KeyError: a signal that a call names does not exist), PlatformError (what
// ends a script run: floating-point overflow, invalid operation, exhausted
// memory; it carries the run's output), ScriptError (a failed statement of
// a checked run) and WaveError (also an OSError: a wave file could not be
// read or written). Wrong argument kinds and bad values raise Python's own
// TypeError and ValueError (pybind11::type_error, value_error).
//
// Python threads with the GIL held.
#include <pybind11/pybind11.h>

#include <string>

// Finds the exception classes and makes std::bad_alloc a MemoryError "Out of
// memory"; once, at import.
void RegisterErrors(pybind11::module_& module);

// The base class itself, for what fits no other.
[[noreturn]] void RaiseTondraError(const std::string& message);
// A function's failure: SignalNotFoundError for "Signal not found: NAME",
// FunctionError for "Stopped", else InputError (also a ValueError).
[[noreturn]] void RaiseFunctionError(const std::string& message);
// A signal that the module itself looked up for a call is missing.
[[noreturn]] void RaiseSignalNotFound(const std::string& name);
// `message` is the program's text; `error` the errno of the system's reason
// (0: none) and `filename` the file.
[[noreturn]] void RaiseWaveError(const std::string& message, int error = 0,
                                 const std::string& filename = "");
// `output` becomes the exception's `output` attribute.
[[noreturn]] void RaisePlatformError(const std::string& message, const std::string& output);
[[noreturn]] void RaiseScriptError(const std::string& message, int line, int column,
                                   const std::string& output);

// Text from the core (messages, signal names, units cut at a byte count) as
// a str even where it is not valid UTF-8.
pybind11::str Text(const std::string& text);
