#pragma once
// How the module runs core work: on the calling thread with the GIL
// released, Ctrl+C asking the work's run control to stop (Interrupt.h), and
// Python's signal handlers run once it is done, so that KeyboardInterrupt
// (or what a handler of the program's raises) comes out of the call.
//
// At interpreter exit (an atexit hook) every call under way is asked to
// stop and waited for, a little while, and no new one starts. A thread (but
// the main one) that comes back from the core after that never takes the
// GIL again: it waits, holding nothing of the core's, until the process
// ends. Python would end it inside the GIL's acquisition, by an unwinding
// that no C++ frame between there and the interpreter can pass safely: the
// frames hold Python objects, and a destructor that takes the GIL would end
// the process.
//
// Python threads, with the GIL held on entry and on return.
#include <pybind11/pybind11.h>

#include <functional>

#include "Interrupt.h"

class TRunControl;

namespace calls_detail {
// Counts the call in (refused with TondraError at exit) and releases the GIL.
PyThreadState* Enter(TRunControl& control);
// Counts the call out and takes the GIL back (Restore).
void Leave(PyThreadState* state, TRunControl& control);
// Takes the GIL back, or, on any thread but the main one, waits for the end
// of the process once the exit hook ran or Python ends the thread.
void Restore(PyThreadState* state);
} // namespace calls_detail

// Runs `work`, which must not throw, with the GIL released: short waits
// (a session's lock) and copies. Never pybind11's gil_scoped_release, whose
// destructor takes the GIL back and would end the process at exit.
template <class Work> void WithoutGil(Work&& work) {
    PyThreadState* state = PyEval_SaveThread();
    work();
    calls_detail::Restore(state);
}

template <class Work> void RunWithoutGil(TRunControl& control, Work&& work) {
    {
        TInterruptScope interrupt(control);
        PyThreadState* state = calls_detail::Enter(control);
        try {
            work();
        } catch (...) {
            calls_detail::Leave(state, control);
            throw;
        }
        calls_detail::Leave(state, control);
    }
    if (PyErr_CheckSignals() != 0)
        throw pybind11::error_already_set();
}

// Installs the exit hook and the handling of a forked child; once, at import.
void InitCalls(pybind11::module_& module);

// A wave file read or written by `transfer` under RunWithoutGil: a stop
// raises WaveError "Stopped", a failure (TWaveError) WaveError with its
// message. `channel` answers the channel question of a file of several.
void RunWaveTransfer(TRunControl& control, int channel, const std::function<void()>& transfer);
