#include "Errors.h"

namespace py = pybind11;

namespace {

// Created once and kept for the life of the process.
PyObject* s_pFunctionError = nullptr;
PyObject* s_pPlatformError = nullptr;
PyObject* s_pWaveError = nullptr;

[[noreturn]] void Raise(PyObject* type, const std::string& message,
                        const std::string* output = nullptr) {
    py::object error = py::reinterpret_borrow<py::object>(type)(message);
    if (output != nullptr)
        error.attr("output") = py::str(*output);
    PyErr_SetObject(type, error.ptr());
    throw py::error_already_set();
}

} // namespace

void RegisterErrors(py::module_& module) {
    // Never released: the classes live as long as the interpreter.
    auto create = [&module](const char* name, PyObject* base) {
        return (new py::exception<std::exception>(module, name, base))->ptr();
    };
    PyObject* base = create("TondraError", PyExc_Exception);
    s_pFunctionError = create("FunctionError", base);
    s_pPlatformError = create("PlatformError", base);
    s_pWaveError = create("WaveError", base);
}

void RaiseFunctionError(const std::string& message) {
    Raise(s_pFunctionError, message);
}

void RaiseWaveError(const std::string& message) {
    Raise(s_pWaveError, message);
}

void RaisePlatformError(const std::string& message, const std::string& output) {
    Raise(s_pPlatformError, message, &output);
}
