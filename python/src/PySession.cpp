/*
 * Carries Python calls into one core session and turns its results and failures into Python
 * objects and exceptions. Methods that use the session's state first take its lock; long work then
 * runs with the GIL released. Variables have their master copy in the text of the variables list:
 * it is loaded into the session's table before use, and the methods that change a variable save
 * the table back. After work that may replace or free sample arrays, the numpy views are swept, so
 * that Python does not keep writing through an outdated one.
 */
#include "PySession.h"

#include <cmath>
#include <memory>

#include "Arrays.h"
#include "Calls.h"
#include "Errors.h"
#include "FunctionCall.h"
#include "UserMessages.h"
#include "eval/Evaluator.h"
#include "platform/Errors.h"
#include "platform/Text.h"
#include "script/ScriptRunner.h"
#include "wave/WaveTransfer.h"

namespace py = pybind11;

namespace {

// Sweeps the views when a call that may have given blocks new arrays ends,
// also when it ends by an exception.
class TSweep {
public:
    explicit TSweep(TSampleViews& views) : m_Views(views) {}
    // A Python error from the sweep ends here: destructors are noexcept by default, so letting it
    // out would terminate the process, and an exception may already be unwinding through this
    // scope.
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
    // Trailing line ends go first, or the last line would come out empty: "a\r\nb\r\n" becomes
    // "a\r\nb", whose last break is at index 2, which leaves "b". Empty output gives an empty
    // message.
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
        text.pop_back();
    const std::size_t p = text.find_last_of("\r\n");
    return p == std::string::npos ? text : text.substr(p + 1);
}

// The kind is checked before the conversion because Python's float() also parses text: without the
// check the str "1.5" would pass as 1.5. An int passes through its index method; an error raised
// by the conversion itself propagates.
double Number(const py::handle& value, const std::string& attribute) {
    if (!PyFloat_Check(value.ptr()) && !PyIndex_Check(value.ptr()) &&
        !PyObject_HasAttrString(value.ptr(), "__float__"))
        throw py::type_error(attribute + " takes a number, not " +
                             std::string(Py_TYPE(value.ptr())->tp_name));
    const double v = py::float_(py::reinterpret_borrow<py::object>(value)).cast<double>();
    if (!std::isfinite(v))
        throw py::value_error(attribute + " takes a finite number");
    return v;
}

std::string String(const py::handle& value, const std::string& attribute) {
    if (!py::isinstance<py::str>(value))
        throw py::type_error(attribute + " takes a str, not " +
                             std::string(Py_TYPE(value.ptr())->tp_name));
    auto text = value.cast<std::string>();
    CheckNoZeroByte(text, attribute.c_str());
    return text;
}

// The comparison is exact, so "pi" or "E" does not count as a constant here.
bool IsConstant(const std::string& name) {
    return name == "e" || name == "Pi";
}

} // namespace

void CheckNoZeroByte(const std::string& text, const char* what) {
    // A Python str may hold a zero byte, at which code that reads a C string would end the text
    // early. The search covers the string's full length.
    if (text.find('\0') != std::string::npos)
        throw py::value_error(std::string(what) + " holds a zero byte");
}

TPySession::TPySession(bool strict) {
    m_Session.StrictNames = strict;
    // This also does the first setup: it fills the variables list, which starts out without e and
    // Pi.
    Reset();
}

TPySession::~TPySession() {
    // Members are destroyed in reverse order, so the views would go before the session that owns
    // the samples. Clearing and sweeping here lets the views learn of the loss while both still
    // exist.
    m_Session.DataManager.Clear();
    m_Views.Sweep();
}

void TPySession::Reset() {
    const TSessionScope lock(m_Lock);
    m_Session.Reset();
    // The list starts with e and Pi, as the main window's does.
    m_Variables.SetText(ResetVariables(m_Session));
    m_Views.Sweep();
}

void TPySession::Close() {
    const TSessionScope lock(m_Lock);
    // Only the signals go; the variables list keeps its text.
    m_Session.DataManager.Clear();
    m_Views.Sweep();
}

void TPySession::LoadTable() {
    // The evaluator is temporary, but it loads into the session's own table, which outlives it and
    // is what later expressions read.
    TEvaluator(m_Session).LoadVariables(m_Variables.Text());
}

py::tuple TPySession::Run(const std::string& script) {
    CheckNoZeroByte(script, "A script");
    const TSessionScope lock(m_Lock);
    BeginUserMessages();
    // Drops a stop request left from an earlier call, which would otherwise end this run too. It
    // must follow the lock: before it, the clear could wipe out a stop meant for a run on another
    // thread.
    m_Session.Control.Clear();
    std::string output;
    int failOffset = 0;
    bool ok = false;
    bool platformError = false;
    std::string error;
    {
        // The inner block makes the sweep happen once the GIL is held again and before any result
        // or exception is built below.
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
    // Line and column stay 0 after a successful run; only a failure has an offset to convert.
    if (!ok) {
        LineAndColumn(script, failOffset, line, column);
        message = LastLine(output);
    }
    return py::make_tuple(ok, Text(output), line, column, Text(message));
}

void TPySession::Call(const std::string& name, const py::args& args, const py::kwargs& kwargs) {
    const TSessionScope lock(m_Lock);
    // An unknown name is refused before anything changes. Its text is neither of the special ones
    // in Errors.h, so it becomes an InputError.
    TFuncBase* f = m_Session.FuncManager.FindFunction(name);
    if (f == nullptr)
        RaiseFunctionError("Unknown signal function '" + name + "'.");
    BeginUserMessages();
    m_Session.Control.Clear();
    try {
        // The variables come first, since a str argument may be an expression that reads them.
        // Binding runs with the GIL held, so its failures can be raised directly.
        LoadTable();
        BindArguments(*f, args, kwargs);
    } catch (const MessageError& e) {
        throw py::value_error(e.what());
    } catch (const PlatformError& e) {
        RaisePlatformError(e.what(), "");
    }

    TExecution run;
    {
        const TSweep sweep(m_Views);
        RunWithoutGil(m_Session.Control, [&] { run.Run(*f); });
    }
    // Raised only now, with the GIL held and the views already swept, so a failed function leaves
    // no outdated view behind.
    run.Raise(*f);
}

// The caller holds the lock, and uses the reference only while it does: another call could remove
// or replace the signal.
Block& TPySession::FindBlock(const std::string& name) {
    Block* block = m_Session.DataManager.FindBlock(name);
    if (block == nullptr)
        RaiseSignalNotFound(name);
    return *block;
}

std::vector<std::string> TPySession::SignalNames() {
    const TSessionScope lock(m_Lock);
    std::vector<std::string> names;
    for (const auto& entry : m_Session.DataManager.Signals())
        names.push_back(entry.first);
    return names;
}

bool TPySession::HasSignal(const std::string& name) {
    const TSessionScope lock(m_Lock);
    return m_Session.DataManager.FindBlock(name) != nullptr;
}

void TPySession::RemoveSignal(const std::string& name) {
    const TSessionScope lock(m_Lock);
    // Called only for its exception when the signal does not exist.
    FindBlock(name);
    m_Session.DataManager.RemoveSignal(name);
    m_Views.Sweep();
}

void TPySession::SetSignal(const std::string& name, const py::handle& samples, double interval) {
    CheckNoZeroByte(name, "A signal name");
    if (!std::isfinite(interval))
        throw py::value_error("interval takes a finite number");
    // Converted before the lock is taken, so bad samples raise without touching the session.
    std::unique_ptr<TBlock> signal = BlockFromArray(samples, interval);
    const TSessionScope lock(m_Lock);
    // The data manager takes ownership. A signal of the same name is replaced, which is why the
    // views are swept next.
    m_Session.DataManager.AddSignal(signal.release(), name);
    m_Views.Sweep();
}

py::object TPySession::Samples(const std::string& name) {
    const TSessionScope lock(m_Lock);
    Block& block = FindBlock(name);
    // The array looks directly at the block's samples, so it is registered with the views, whose
    // sweeps deal with it once the block changes its array or goes.
    return m_Views.View(block.Data(), block.GetSize());
}

py::object TPySession::Attribute(const std::string& name, const std::string& attribute) {
    const TSessionScope lock(m_Lock);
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
                              const py::handle& value) {
    const TSessionScope lock(m_Lock);
    Block& block = FindBlock(name);
    if (attribute == "start") {
        // Number and String throw before the assignment, so a refused value leaves the old one in
        // place. "size" has no branch here and ends in the AttributeError.
        block.Start() = Number(value, attribute);
    } else if (attribute == "interval") {
        block.Interval() = Number(value, attribute);
    } else if (attribute == "unit") {
        block.SetUnit(String(value, attribute));
    } else if (attribute == "domain") {
        const std::string domain = String(value, attribute);
        if (domain == "time")
            block.Domain() = dmTime;
        else if (domain == "complex")
            block.Domain() = dmComp;
        else if (domain == "power")
            block.Domain() = dmPower;
        else
            throw py::value_error("A domain is 'time', 'complex' or 'power', not '" + domain + "'");
    } else {
        throw py::attribute_error(attribute);
    }
}

std::vector<std::pair<std::string, double>> TPySession::Variables() {
    const TSessionScope lock(m_Lock);
    LoadTable();
    std::vector<std::pair<std::string, double>> variables;
    for (const auto& [name, variable] : m_Session.Variables)
        variables.emplace_back(name, variable.value);
    return variables;
}

void TPySession::SetVariable(const std::string& name, double value) {
    if (IsConstant(name))
        throw py::value_error(name + " is a constant and cannot be assigned");
    if (!std::isfinite(value))
        throw py::value_error("A variable holds a finite number, not " +
                              py::str(py::float_(value)).cast<std::string>());
    const TSessionScope lock(m_Lock);
    try {
        // Outer blanks are refused, not trimmed away: " x" fails. The MessageError is caught below
        // and becomes a ValueError like the evaluator's own.
        if (name != Trim(name) || !IsVariableName(name))
            throw MessageError(Format("Invalid variable name '%s'", name.c_str()));
        TEvaluator evaluator(m_Session);
        // The whole table is saved back, so it must first match the list. If setting the value
        // throws, the list is not rewritten.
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
    if (IsConstant(name))
        throw py::value_error(name + " is a constant and cannot be removed");
    const TSessionScope lock(m_Lock);
    TEvaluator evaluator(m_Session);
    evaluator.LoadVariables(m_Variables.Text());
    // Nothing erased means an unknown name: the KeyError leaves the list as it was.
    if (m_Session.Variables.erase(name) == 0)
        throw py::key_error(name);
    m_Variables.SetText(evaluator.SaveVariables());
}

std::string TPySession::ReadWave(const std::string& name, const std::string& path, int channel,
                                 const WaveContent* bytes) {
    const TSessionScope lock(m_Lock);
    // Declared after the lock and so destroyed before it: the sweep still runs under the lock,
    // also when loading fails.
    const TSweep sweep(m_Views);
    std::string note;
    RunWaveTransfer(m_Session.Control, channel, [&] {
        note = LoadWaveBlockAs(m_Session.DataManager, path, name, &m_Session.Control, bytes);
    });
    return note;
}

std::string TPySession::WriteWave(const std::string& name, const std::string& path,
                                  const WaveSaveOptions& options,
                                  std::vector<unsigned char>* memory) {
    const TSessionScope lock(m_Lock);
    // The reference stays valid with the GIL released because the lock is held throughout. The
    // block is only read, so no sweep is needed.
    const Block& block = FindBlock(name);
    std::string note;
    RunWaveTransfer(m_Session.Control, 0, [&] {
        note = WriteWaveBlock(block, path, options, &m_Session.Control, 1, memory);
    });
    return note;
}

py::list TPySession::Catalogue() {
    const TFuncManager& catalogue = CatalogueFunctions();
    py::list functions;
    const std::string names = catalogue.GetFunctionNames();
    // Each name ends with a line feed: for "a\nb\n" the ranges are 0 to 1 and 2 to 3, and the
    // search from 4 finds nothing and ends the loop.
    for (std::size_t start = 0, end; (end = names.find('\n', start)) != std::string::npos;
         start = end + 1) {
        const TFuncBase* f = catalogue.FindFunction(names.substr(start, end - start));
        py::list params;
        for (const auto& [param, p] : ParametersByPosition(*f)) {
            // Every type other than int and double is reported as "str", with its default read as
            // text.
            const char* kind = p->Type() == ptInt ? "int" : p->Type() == ptDbl ? "float" : "str";
            py::object value = p->Type() == ptInt   ? py::object(py::int_(p->GetInt()))
                               : p->Type() == ptDbl ? py::object(py::float_(p->GetDbl()))
                                                    : py::object(Text(p->GetStr()));
            params.append(py::make_tuple(*param, kind, value));
        }
        functions.append(py::make_tuple(f->GetName(), f->GetDescription(), params));
    }
    return functions;
}
