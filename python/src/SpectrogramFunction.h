#pragma once
// tondra.spectrogram's core: scipy.signal.spectrogram's power spectral
// densities of the segments of an array (signal/ShortTimeSpectrum.h), on
// the thread pool with the GIL released. The Python part checks the
// arguments and makes the window, frequencies and times.
//
// Python threads with the GIL held.
#include <pybind11/pybind11.h>

void RegisterSpectrogram(pybind11::module_& module);
