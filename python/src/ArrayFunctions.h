#pragma once
// The array functions of the module (tondra.fft, spdens, convolve, ...):
// each copies its arrays into signals of a private session of the calling
// thread, runs one library function there, and hands the result out as a
// new array that owns its samples; the session is emptied again, so no call
// sees anything of another. The input arrays are never changed.
//
// Python threads with the GIL held.
#include <pybind11/pybind11.h>

void RegisterArrayFunctions(pybind11::module_& module);
