#pragma once
// numpy arrays that share a block's samples.
//
// A block gets a new array whenever it is resized, refilled or replaced, and
// frees the old one. An array handed to Python pins the samples it shows
// (signal/Samples.h): a freed block array stays allocated until the last
// numpy array on it is gone, so no view ever points at freed memory. After
// every call that may have changed the session's blocks, Sweep() makes the
// views of arrays their blocks gave up read-only, together with every array
// made from them (tondra/_views.py): they keep the values from before the
// change, and writes to them could no longer reach any signal.
//
// Python threads with the GIL held.
#include <pybind11/numpy.h>

#include <vector>

// Imports tondra._views; once, when the module is imported.
void InitSampleViews();

class TSampleViews {
public:
    // A writable float64 view of n samples at p (n >= 0; p may be null for
    // n == 0).
    pybind11::object View(double* p, int n);
    // Views whose samples were released become read-only; views that Python
    // has dropped are forgotten.
    void Sweep();

private:
    struct TView {
        pybind11::weakref array;
        const double* samples;
    };
    std::vector<TView> m_Views;
};
