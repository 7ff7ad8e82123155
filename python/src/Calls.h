#pragma once
// How the module runs core work: on the calling thread with the GIL
// released, Ctrl+C asking the work's run control to stop (Interrupt.h), and
// Python's signal handlers run once it is done, so that KeyboardInterrupt
// (or what a handler of the program's raises) comes out of the call.
//
// Python threads, with the GIL held on entry and on return.
#include <pybind11/pybind11.h>

#include <functional>

#include "Interrupt.h"

template <class Work> void RunWithoutGil(TRunControl& control, Work&& work) {
    {
        TInterruptScope interrupt(control);
        pybind11::gil_scoped_release release;
        work();
    }
    if (PyErr_CheckSignals() != 0)
        throw pybind11::error_already_set();
}

// A wave file read or written by `transfer` under RunWithoutGil: a stop
// raises WaveError "Stopped", a failure (false) WaveError with the messages
// the core showed. `channel` answers the question of a stereo file.
void RunWaveTransfer(TRunControl& control, int channel, const std::function<bool()>& transfer);
