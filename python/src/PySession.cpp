#include "PySession.h"

#include <cstring>
#include <limits>
#include <memory>

#include "Calls.h"
#include "Errors.h"
#include "UserMessages.h"
#include "eval/Evaluator.h"
#include "platform/Errors.h"
#include "platform/Text.h"
#include "script/ScriptRunner.h"
#include "wave/WaveTransfer.h"

namespace py = pybind11;

namespace {

// The session's lock, taken with the GIL released (see the header).
class TLock {
public:
    explicit TLock(std::mutex& mutex) : m_Lock(mutex, std::defer_lock) {
        py::gil_scoped_release release;
        m_Lock.lock();
    }

private:
    std::unique_lock<std::mutex> m_Lock;
};

// Sweeps the views when a call that may have given blocks new arrays ends,
// also when it ends by an exception.
class TSweep {
public:
    explicit TSweep(TSampleViews& views) : m_Views(views) {}
    ~TSweep() {
        try {
            m_Views.Sweep();
        } catch (const py::error_already_set&) {
        }
    }
    TSweep(const TSweep&) = delete;
    TSweep& operator=(const TSweep&) = delete;

private:
    TSampleViews& m_Views;
};

// The message of a failed run: the last line of its output.
std::string LastLine(std::string text) {
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
        text.pop_back();
    const std::size_t p = text.find_last_of("\r\n");
    return p == std::string::npos ? text : text.substr(p + 1);
}

// Text from the core (signal names, units cut at a byte count) as a str
// even where it is not valid UTF-8.
py::str Text(const std::string& text) {
    return py::reinterpret_steal<py::str>(
        PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace"));
}

// The parameter at script position `index`, or null.
const std::pair<const std::string, std::unique_ptr<TParameter>>* ParamAt(const TFuncBase& f,
                                                                         int index) {
    for (const auto& entry : f.Params())
        if (entry.second->Index() == index)
            return &entry;
    return nullptr;
}

// Stores one Python value in parameter `name` of `f`: a str as the script
// gives it, numbers as they are.
void Assign(TFuncBase& f, const std::string& name, TParameter& param, py::handle value) {
    if (py::isinstance<py::str>(value)) {
        f.SetParamAt(param.Index(), value.cast<std::string>());
        return;
    }
    const std::string where = f.GetName() + "() parameter '" + name + "'";
    switch (param.Type()) {
    case ptInt: {
        if (!PyIndex_Check(value.ptr()))
            throw py::type_error(where + " takes an int");
        const long long v = py::int_(py::reinterpret_borrow<py::object>(value)).cast<long long>();
        if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
            throw py::value_error(where + " takes a 32-bit integer");
        param.SetInt(static_cast<int32_t>(v));
        return;
    }
    case ptDbl:
        if (!PyFloat_Check(value.ptr()) && !PyIndex_Check(value.ptr()) &&
            !PyObject_HasAttrString(value.ptr(), "__float__"))
            throw py::type_error(where + " takes a number or an expression");
        param.SetDbl(py::float_(py::reinterpret_borrow<py::object>(value)).cast<double>());
        return;
    default:
        throw py::type_error(where + " takes a signal name");
    }
}

} // namespace

TPySession::TPySession() {
    Reset();
}

TPySession::~TPySession() {
    m_Session.DataManager.Clear();
    m_Views.Sweep();
}

void TPySession::Reset() {
    TLock lock(m_Lock);
    m_Session.Reset();
    // The list starts with e and Pi, as the main window's does.
    m_Variables.SetText(ResetVariables(m_Session));
    m_Views.Sweep();
}

void TPySession::LoadTable() {
    TEvaluator(m_Session).LoadVariables(m_Variables.Text());
}

py::tuple TPySession::Run(const std::string& script) {
    TLock lock(m_Lock);
    BeginUserMessages();
    m_Session.Control.Clear();
    std::string output;
    int failOffset = 0;
    bool ok = false;
    bool platformError = false;
    std::string error;
    {
        const TSweep sweep(m_Views);
        RunWithoutGil(m_Session.Control, [&] {
            try {
                ok = RunScript(m_Session, script, failOffset, m_Variables, output);
            } catch (const PlatformError& e) {
                platformError = true;
                error = e.what();
            } catch (const std::bad_alloc&) {
                platformError = true;
                error = "Out of memory";
            }
        });
    }
    if (platformError)
        RaisePlatformError(error, output);
    int line = 0;
    int column = 0;
    std::string message;
    if (!ok) {
        LineAndColumn(script, failOffset, line, column);
        message = LastLine(output);
    }
    return py::make_tuple(ok, Text(output), line, column, Text(message));
}

void TPySession::Call(const std::string& name, py::args args, py::kwargs kwargs) {
    TLock lock(m_Lock);
    TFuncBase* f = m_Session.FuncManager.FindFunction(name);
    if (f == nullptr)
        RaiseFunctionError("Unknown signal function '" + name + "'.");
    BeginUserMessages();
    m_Session.Control.Clear();
    try {
        LoadTable();
        for (std::size_t k = 0; k < args.size(); ++k) {
            const auto* entry = ParamAt(*f, static_cast<int>(k));
            if (entry == nullptr) // the core's own message for a surplus argument
                f->SetParamAt(static_cast<int>(k), py::str(args[k]).cast<std::string>());
            else if (!args[k].is_none())
                Assign(*f, entry->first, *entry->second, args[k]);
        }
        for (const auto& [key, value] : kwargs) {
            const std::string param = key.cast<std::string>();
            TParameter* p = f->GetParam(param);
            if (p == nullptr)
                throw py::type_error(name + "() got an unexpected keyword argument '" + param +
                                     "'");
            if (static_cast<std::size_t>(p->Index()) < args.size())
                throw py::type_error(name + "() got multiple values for argument '" + param + "'");
            if (!value.is_none())
                Assign(*f, param, *p, value);
        }
    } catch (const MessageError& e) {
        RaiseFunctionError(e.what());
    } catch (const PlatformError& e) {
        RaisePlatformError(e.what(), "");
    }

    bool ok = false;
    bool stopped = false;
    std::string platformError;
    {
        const TSweep sweep(m_Views);
        RunWithoutGil(m_Session.Control, [&] {
            try {
                ok = f->Execute();
            } catch (const RunStopped&) {
                stopped = true;
            } catch (const PlatformError& e) {
                platformError = e.what();
            } catch (const std::bad_alloc&) {
                platformError = "Out of memory";
            }
        });
    }
    if (!platformError.empty())
        RaisePlatformError(platformError, "");
    if (stopped)
        RaiseFunctionError("Stopped");
    if (!ok)
        RaiseFunctionError(f->GetMessage());
}

Block& TPySession::FindBlock(const std::string& name) {
    Block* block = m_Session.DataManager.FindBlock(name);
    if (block == nullptr)
        throw py::key_error(name);
    return *block;
}

std::vector<std::string> TPySession::SignalNames() {
    TLock lock(m_Lock);
    std::vector<std::string> names;
    for (const auto& entry : m_Session.DataManager.Signals())
        names.push_back(entry.first);
    return names;
}

bool TPySession::HasSignal(const std::string& name) {
    TLock lock(m_Lock);
    return m_Session.DataManager.FindBlock(name) != nullptr;
}

void TPySession::RemoveSignal(const std::string& name) {
    TLock lock(m_Lock);
    FindBlock(name);
    m_Session.DataManager.RemoveSignal(name);
    m_Views.Sweep();
}

void TPySession::SetSignal(const std::string& name, py::array_t<double> samples) {
    if (samples.ndim() != 1)
        throw py::value_error("A signal takes a one-dimensional array");
    if (samples.shape(0) > std::numeric_limits<int32_t>::max())
        throw py::value_error("A signal holds at most 2147483647 samples");
    const int n = static_cast<int>(samples.shape(0));
    const py::buffer_info source = samples.request();
    const auto* data = static_cast<const double*>(source.ptr);
    TLock lock(m_Lock);
    {
        py::gil_scoped_release release;
        auto signal = std::make_unique<TBlock>(n, 1.0, "sec");
        if (n > 0)
            std::memcpy(signal->GetBlock().Data(), data, sizeof(double) * static_cast<size_t>(n));
        m_Session.DataManager.AddSignal(signal.release(), name);
    }
    m_Views.Sweep();
}

py::array TPySession::Samples(const std::string& name) {
    TLock lock(m_Lock);
    Block& block = FindBlock(name);
    return m_Views.View(block.Data(), block.GetSize());
}

py::object TPySession::Attribute(const std::string& name, const std::string& attribute) {
    TLock lock(m_Lock);
    const Block& block = FindBlock(name);
    if (attribute == "size")
        return py::int_(block.GetSize());
    if (attribute == "start")
        return py::float_(block.Start());
    if (attribute == "interval")
        return py::float_(block.Interval());
    if (attribute == "unit")
        return Text(block.Unit());
    if (attribute == "domain")
        return py::str(DomainName(block.Domain()));
    throw py::attribute_error(attribute);
}

void TPySession::SetAttribute(const std::string& name, const std::string& attribute,
                              py::object value) {
    TLock lock(m_Lock);
    Block& block = FindBlock(name);
    if (attribute == "start") {
        block.Start() = value.cast<double>();
    } else if (attribute == "interval") {
        block.Interval() = value.cast<double>();
    } else if (attribute == "unit") {
        block.SetUnit(value.cast<std::string>());
    } else if (attribute == "domain") {
        const std::string domain = value.cast<std::string>();
        if (domain == "time")
            block.Domain() = dmTime;
        else if (domain == "complex")
            block.Domain() = dmComp;
        else if (domain == "power")
            block.Domain() = dmPower;
        else
            throw py::value_error("A domain is 'time', 'complex' or 'power'");
    } else {
        throw py::attribute_error(attribute);
    }
}

std::vector<std::pair<std::string, double>> TPySession::Variables() {
    TLock lock(m_Lock);
    LoadTable();
    std::vector<std::pair<std::string, double>> variables;
    for (const auto& [name, variable] : m_Session.Variables)
        variables.emplace_back(name, variable.value);
    return variables;
}

void TPySession::SetVariable(const std::string& name, double value) {
    TLock lock(m_Lock);
    try {
        if (name != Trim(name) || !IsVariableName(name))
            throw MessageError(Format("Invalid variable name '%s'", name.c_str()));
        TEvaluator evaluator(m_Session);
        evaluator.LoadVariables(m_Variables.Text());
        evaluator.SetVariable(name, value);
        m_Variables.SetText(evaluator.SaveVariables());
    } catch (const MessageError& e) {
        throw py::value_error(e.what());
    } catch (const PlatformError& e) {
        RaisePlatformError(e.what(), "");
    }
}

void TPySession::EraseVariable(const std::string& name) {
    TLock lock(m_Lock);
    TEvaluator evaluator(m_Session);
    evaluator.LoadVariables(m_Variables.Text());
    if (m_Session.Variables.erase(name) == 0)
        throw py::key_error(name);
    m_Variables.SetText(evaluator.SaveVariables());
}

void TPySession::ReadWave(const std::string& name, const std::string& path, int channel) {
    TLock lock(m_Lock);
    const TSweep sweep(m_Views);
    RunWaveTransfer(m_Session.Control, channel, [&] {
        return LoadWaveFileAs(m_Session.DataManager, path, name, &m_Session.Control);
    });
}

void TPySession::WriteWave(const std::string& name, const std::string& path) {
    TLock lock(m_Lock);
    const Block& block = FindBlock(name);
    RunWaveTransfer(m_Session.Control, 0,
                    [&] { return SaveWaveFile(block, path, &m_Session.Control); });
}

py::list TPySession::Catalogue() {
    TLock lock(m_Lock);
    py::list functions;
    std::string names = m_Session.FuncManager.GetFunctionNames();
    for (std::size_t start = 0, end; (end = names.find('\n', start)) != std::string::npos;
         start = end + 1) {
        const TFuncBase* f = m_Session.FuncManager.FindFunction(names.substr(start, end - start));
        py::list params;
        for (int k = 0; const auto* entry = ParamAt(*f, k); ++k) {
            const TParameter& p = *entry->second;
            const char* kind = p.Type() == ptInt ? "int" : p.Type() == ptDbl ? "float" : "str";
            py::object value = p.Type() == ptInt   ? py::object(py::int_(p.GetInt()))
                               : p.Type() == ptDbl ? py::object(py::float_(p.GetDbl()))
                                                   : py::object(Text(p.GetStr()));
            params.append(py::make_tuple(entry->first, kind, value));
        }
        functions.append(py::make_tuple(f->GetName(), f->GetDescription(), params));
    }
    return functions;
}
