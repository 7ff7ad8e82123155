/*
 * Turns C++ failures into the Python exceptions of tondra._errors. The Raise functions build an
 * instance of the chosen class, set it as the current Python error and throw error_already_set, so
 * they never return and need the GIL. Function failures are sorted by their message text alone. A
 * bad_alloc takes another path, through a translator registered with pybind11.
 */
#include "Errors.h"

#include <cstring>
#include <exception>
#include <new>

namespace py = pybind11;

namespace {

constexpr const char* kNotFound = "Signal not found: ";

// The classes of tondra._errors, kept for the life of the process.
py::object& Errors() {
    static py::object* errors = new py::object(py::module_::import("tondra._errors"));
    return *errors;
}

[[noreturn]] void Raise(const py::object& error) {
    PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
    throw py::error_already_set();
}

} // namespace

py::str Text(const std::string& text) {
    // Bytes that are not valid UTF-8 become U+FFFD, so a message or file name in another encoding
    // still reaches Python instead of a decoding error.
    return py::reinterpret_steal<py::str>(
        PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace"));
}

void RegisterErrors(py::module_& module) {
    for (const char* name : {"TondraError", "FunctionError", "InputError", "SignalNotFoundError",
                             "PlatformError", "ScriptError", "WaveError"})
        module.attr(name) = Errors().attr(name);
    // A request the memory budget refuses, or the system, is a MemoryError
    // with the program's text, not C++'s "std::bad_alloc".
    py::register_exception_translator([](std::exception_ptr error) {
        // An exception of another type leaves this handler uncaught, and pybind11 then tries its
        // next translator.
        try {
            if (error)
                std::rethrow_exception(error);
        } catch (const std::bad_alloc&) {
            PyErr_SetString(PyExc_MemoryError, "Out of memory");
        }
    });
}

void RaiseTondraError(const std::string& message) {
    Raise(Errors().attr("TondraError")(Text(message)));
}

void RaiseFunctionError(const std::string& message) {
    // "Signal not found: x1" gives the name "x1"; RaiseSignalNotFound builds its message with the
    // same prefix to reach this branch.
    if (message.starts_with(kNotFound))
        Raise(Errors().attr("SignalNotFoundError")(Text(message),
                                                   Text(message.substr(std::strlen(kNotFound)))));
    Raise(Errors().attr(message == "Stopped" ? "FunctionError" : "InputError")(Text(message)));
}

void RaiseSignalNotFound(const std::string& name) {
    RaiseFunctionError(kNotFound + name);
}

void RaiseWaveError(const std::string& message, int error, const std::string& filename) {
    py::object file = filename.empty() ? py::object(py::none()) : py::object(Text(filename));
    // An `error` of 0 stands for no system error: its number and text are both None.
    if (error == 0)
        Raise(Errors().attr("WaveError")(Text(message), py::none(), py::none(), file));
    Raise(Errors().attr("WaveError")(Text(message), error, py::str(std::strerror(error)), file));
}

void RaisePlatformError(const std::string& message, const std::string& output) {
    Raise(Errors().attr("PlatformError")(Text(message), Text(output)));
}

void RaiseScriptError(const std::string& message, int line, int column, const std::string& output) {
    Raise(Errors().attr("ScriptError")(Text(message), line, column, Text(output)));
}
