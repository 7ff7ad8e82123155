#pragma once
// The module's exceptions: TondraError and its subclasses FunctionError (a
// library function failed, with its message), PlatformError (what ends a
// script run: floating-point overflow, invalid operation, exhausted memory;
// it carries the run's output) and WaveError (a wave file could not be read
// or written). Python threads with the GIL held.
#include <pybind11/pybind11.h>

#include <string>

// Creates the exception classes in `module`; once, at import.
void RegisterErrors(pybind11::module_& module);

[[noreturn]] void RaiseFunctionError(const std::string& message);
[[noreturn]] void RaiseWaveError(const std::string& message);
// `output` becomes the exception's `output` attribute.
[[noreturn]] void RaisePlatformError(const std::string& message, const std::string& output);
