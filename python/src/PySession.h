#pragma once
// A core session as Python sees it: the session, its variables list (the
// master copy of the variables, as the main window's list is) and the numpy
// views of its samples.
//
// Several Python threads may hold one session; its lock (SessionLock.h) lets
// one call at a time work with it. Long work (runs, function calls, wave
// files) runs with the GIL released on the calling thread; stop() works from
// any thread without the lock.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <string>
#include <vector>

#include "SampleViews.h"
#include "SessionLock.h"
#include "script/LineList.h"
#include "script/Session.h"
#include "wave/WaveTransfer.h"

class TPySession {
public:
    // `strict`: an unknown name in an expression fails, naming it.
    explicit TPySession(bool strict);
    // The signals go first, so that their views are made read-only.
    ~TPySession();

    // (ok, output, line, column, message) of RunScript; a platform error
    // raises PlatformError with the output, after the variables list was
    // written back. A zero byte in the script raises ValueError.
    pybind11::tuple Run(const std::string& script);
    // Calls library function `name` (FunctionCall.h).
    void Call(const std::string& name, const pybind11::args& args, const pybind11::kwargs& kwargs);
    // Any thread.
    void Stop() { m_Session.Control.RequestStop(); }
    // Back to the start; the strict setting stays.
    void Reset();
    // Drops the signals (their views become read-only).
    void Close();

    std::vector<std::string> SignalNames();
    bool HasSignal(const std::string& name);
    void RemoveSignal(const std::string& name);
    // A new time signal of `samples` (Arrays.h) with `interval` and unit
    // "sec", replacing one of that name.
    void SetSignal(const std::string& name, const pybind11::handle& samples, double interval);
    pybind11::object Samples(const std::string& name);
    // "size", "start", "interval", "unit", "domain" of a signal; Set... the
    // last four.
    pybind11::object Attribute(const std::string& name, const std::string& attribute);
    void SetAttribute(const std::string& name, const std::string& attribute,
                      const pybind11::handle& value);

    // The variables as the next statement reads them, in table order.
    std::vector<std::pair<std::string, double>> Variables();
    // Sets (or, for `erase`, removes) one variable in the variables list;
    // e and Pi, non-finite values and bad names are refused.
    void SetVariable(const std::string& name, double value);
    void EraseVariable(const std::string& name);

    // The wave paths of tondra-run's --import and --export. Each returns
    // the wave layer's note (a file read up to its damage, a rounded rate),
    // or an empty text. With `bytes` the file is in memory (a file object's
    // content) and `path` names it; with `memory` the file written goes
    // there.
    std::string ReadWave(const std::string& name, const std::string& path, int channel,
                         const WaveContent* bytes = nullptr);
    std::string WriteWave(const std::string& name, const std::string& path,
                          const WaveSaveOptions& options,
                          std::vector<unsigned char>* memory = nullptr);

    // The library's functions: (name, description, [(parameter, kind, default)])
    // in list order, parameters by script position, with the defaults of a
    // fresh session.
    static pybind11::list Catalogue();

private:
    Block& FindBlock(const std::string& name);
    // Reloads the table from the variables list, as an expression statement
    // would before it runs.
    void LoadTable();

    TSessionLock m_Lock;
    TSession m_Session;
    TLineList m_Variables;
    TSampleViews m_Views;
};

// Refuses (ValueError) a text with a zero byte; `what` names it.
void CheckNoZeroByte(const std::string& text, const char* what);
