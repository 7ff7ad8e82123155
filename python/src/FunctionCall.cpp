/*
 * Binds the arguments of a Python call to a library function's parameters, runs the function and
 * reports how it ended. BindArguments checks the argument count and the keywords before it changes
 * any parameter, then goes through the parameters in script order: each keeps its value, takes the
 * catalogue's default or gets the given value through Assign. TExecution::Run records the outcome
 * in plain C++ fields, and Raise turns that record into a Python exception once the GIL is held.
 * The KEEP object and the catalogue's session are shared by all calls and never released.
 */
#include "FunctionCall.h"

#include <cmath>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "Errors.h"
#include "PySession.h"
#include "func/FuncBase.h"
#include "platform/Errors.h"
#include "platform/Text.h"
#include "script/Session.h"

namespace py = pybind11;

namespace {

// The KEEP object, alive as long as the module.
PyObject* s_pKeep = nullptr;

void SetDefault(TParameter& param, const TParameter& value) {
    switch (value.Type()) {
    case ptInt:
        param.SetInt(value.GetInt());
        return;
    case ptDbl:
        param.SetDbl(value.GetDbl());
        return;
    default:
        param.SetStr(value.GetStr());
    }
}

// Stores one Python value in parameter `name` of `f`: a str as the script
// gives it, numbers as they are.
void Assign(TFuncBase& f, const std::string& name, TParameter& param, py::handle value) {
    const std::string where = f.GetName() + "() parameter '" + name + "'";
    // Tested before the parameter's type, so that a numeric parameter can take an expression as
    // text.
    if (py::isinstance<py::str>(value)) {
        const auto text = value.cast<std::string>();
        CheckNoZeroByte(text, where.c_str());
        f.SetParamAt(param.Index(), text);
        return;
    }
    switch (param.Type()) {
    case ptInt: {
        // Lets in whatever has __index__, numpy integers included, but no float: 3.0 raises
        // TypeError instead of being cut to 3.
        if (!PyIndex_Check(value.ptr()))
            throw py::type_error(where + " takes an int, not " +
                                 std::string(Py_TYPE(value.ptr())->tp_name));
        const auto number = py::reinterpret_steal<py::int_>(PyNumber_Index(value.ptr()));
        int overflow = 0;
        const long long v = PyLong_AsLongLongAndOverflow(number.ptr(), &overflow);
        // Beyond 64 bits v is -1, which would pass the range test, so the overflow flag is needed
        // too; 2147483648 fits a long long and fails the comparison.
        if (overflow != 0 || v < std::numeric_limits<int32_t>::min() ||
            v > std::numeric_limits<int32_t>::max())
            throw py::value_error(where + " takes a 32-bit integer");
        param.SetInt(static_cast<int32_t>(v));
        return;
    }
    case ptDbl: {
        if (!PyFloat_Check(value.ptr()) && !PyIndex_Check(value.ptr()) &&
            !PyObject_HasAttrString(value.ptr(), "__float__"))
            throw py::type_error(where + " takes a number or an expression, not " +
                                 std::string(Py_TYPE(value.ptr())->tp_name));
        const double v = py::float_(py::reinterpret_borrow<py::object>(value)).cast<double>();
        if (!std::isfinite(v))
            throw py::value_error(where + " takes a finite number, not " +
                                  py::str(value).cast<std::string>());
        param.SetDbl(v);
        return;
    }
    default:
        throw py::type_error(where + " takes a signal name (a str), not " +
                             std::string(Py_TYPE(value.ptr())->tp_name));
    }
}

} // namespace

void SetKeepObject(py::handle keep) {
    // This reference is never given back, so the address stays unique to KEEP and comparing
    // pointers is enough to recognise it.
    s_pKeep = keep.inc_ref().ptr();
}

const TFuncManager& CatalogueFunctions() {
    // Never run and never destroyed: read by any thread with the GIL.
    static const TSession* defaults = new TSession;
    return defaults->FuncManager;
}

std::vector<std::pair<const std::string*, TParameter*>> ParametersByPosition(const TFuncBase& f) {
    std::vector<std::pair<const std::string*, TParameter*>> params(f.Params().size());
    // The order of Params() need not be the script's, so Index() decides the place; at() throws
    // for an index outside the list. The pairs point into f and must not outlive it.
    for (const auto& [name, param] : f.Params())
        params.at(static_cast<std::size_t>(param->Index())) = {&name, param.get()};
    return params;
}

void BindArguments(TFuncBase& f, const py::args& args, const py::kwargs& kwargs) {
    const std::string name = f.GetName();
    const auto params = ParametersByPosition(f);
    if (args.size() > params.size()) {
        // With three parameters and five arguments, the message shows args[3] and speaks of
        // parameter 4.
        const std::string surplus = py::str(args[params.size()]).cast<std::string>();
        throw py::type_error(Format("Can't assign %s to parameter %i, function %s", surplus.c_str(),
                                    static_cast<int>(params.size()) + 1, name.c_str()));
    }
    for (const auto& [key, value] : kwargs) {
        const auto keyword = key.cast<std::string>();
        const TParameter* p = f.GetParam(keyword);
        if (p == nullptr)
            throw py::type_error(name + "() got an unexpected keyword argument '" + keyword + "'");
        // Positions below args.size() are already taken: one positional argument and a keyword for
        // the parameter at index 0 give 0 < 1, an error.
        if (static_cast<std::size_t>(p->Index()) < args.size())
            throw py::type_error(name + "() got multiple values for argument '" + keyword + "'");
    }
    const TFuncBase& defaults = *CatalogueFunctions().FindFunction(name);
    for (std::size_t k = 0; k < params.size(); ++k) {
        const auto& [param, p] = params[k];
        py::handle value;
        if (k < args.size())
            value = args[k];
        else if (kwargs.contains(*param))
            value = kwargs[py::str(*param)];
        // SetKeepObject must have run before: a parameter left out has a null handle, which would
        // equal an unset s_pKeep and count as kept.
        if (value.ptr() == s_pKeep)
            continue;
        if (!value || value.is_none())
            SetDefault(*p, *defaults.GetParam(*param));
        else
            Assign(f, *param, *p, value);
    }
}

// The fields are not reset here, so each run needs a fresh TExecution; otherwise an earlier stop
// or failure would be raised again.
void TExecution::Run(TFuncBase& f) {
    try {
        Ok = f.Execute();
    } catch (const RunStopped&) {
        Stopped = true;
    } catch (const PlatformError& e) {
        Failure = e.what();
    } catch (const std::bad_alloc&) {
        Failure = "Out of memory";
    }
}

void TExecution::Raise(const TFuncBase& f) const {
    // Ok is also false after a stop or a failure, so those are tested first; the function's own
    // message counts only when Execute itself returned false.
    if (!Failure.empty())
        RaisePlatformError(Failure, "");
    if (Stopped)
        RaiseFunctionError("Stopped");
    if (!Ok)
        RaiseFunctionError(f.GetMessage());
}
