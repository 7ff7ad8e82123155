#pragma once
// A core session as Python sees it: the session, its variables list (the
// master copy of the variables, as the main window's list is) and the numpy
// views of its samples.
//
// Several Python threads may hold one session; its lock lets one call at a
// time work with it. The lock is always taken with the GIL released, and
// the core never needs the GIL while the lock is held, so the two cannot
// wait for each other. Long work (runs, function calls, wave files) runs
// with the GIL released on the calling thread; stop() works from any thread
// without the lock.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <mutex>
#include <string>
#include <vector>

#include "SampleViews.h"
#include "script/LineList.h"
#include "script/Session.h"

class TPySession {
public:
    TPySession();
    // The signals go first, so that their views are made read-only.
    ~TPySession();

    // (ok, output, line, column, message) of RunScript; a platform error
    // raises PlatformError with the output, after the variables list was
    // written back.
    pybind11::tuple Run(const std::string& script);
    // Calls library function `name`: positional arguments go to the
    // parameters by script position, keywords by name; a str is taken as
    // the script would take it (an expression for a double), an int or float
    // is stored as it is. Parameters not given keep their values.
    void Call(const std::string& name, pybind11::args args, pybind11::kwargs kwargs);
    // Any thread.
    void Stop() { m_Session.Control.RequestStop(); }
    void Reset();

    std::vector<std::string> SignalNames();
    bool HasSignal(const std::string& name);
    void RemoveSignal(const std::string& name);
    // A new signal of `samples` (interval 1, unit "sec", start 0, time
    // domain), replacing one of that name.
    void SetSignal(const std::string& name, pybind11::array_t<double> samples);
    pybind11::array Samples(const std::string& name);
    // "size", "start", "interval", "unit", "domain" of a signal; Set... the
    // last four.
    pybind11::object Attribute(const std::string& name, const std::string& attribute);
    void SetAttribute(const std::string& name, const std::string& attribute,
                      pybind11::object value);

    // The variables as the next statement reads them, in table order.
    std::vector<std::pair<std::string, double>> Variables();
    // Sets (or, for `erase`, removes) one variable in the variables list.
    void SetVariable(const std::string& name, double value);
    void EraseVariable(const std::string& name);

    // The wave paths of tondra-run's --import and --export.
    void ReadWave(const std::string& name, const std::string& path, int channel);
    void WriteWave(const std::string& name, const std::string& path);

    // The library's functions: (name, description, [(parameter, kind, default)])
    // in list order, parameters by script position.
    pybind11::list Catalogue();

private:
    Block& FindBlock(const std::string& name);
    // Reloads the table from the variables list, as an expression statement
    // would before it runs.
    void LoadTable();

    std::mutex m_Lock;
    TSession m_Session;
    TLineList m_Variables;
    TSampleViews m_Views;
};
