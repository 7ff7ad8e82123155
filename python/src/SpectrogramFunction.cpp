/*
 * Gives Python a window maker and a function that turns samples and a window into a matrix of
 * power densities. Densities does everything that touches Python objects with the GIL held: it
 * checks the arguments, allocates the result and takes plain pointers. Only the computation runs
 * without the GIL, and a stop leaves it as a flag, so that the Python error is raised after the
 * GIL is back.
 */
#include "SpectrogramFunction.h"

#include <pybind11/numpy.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "Calls.h"
#include "Errors.h"
#include "platform/RunControl.h"
#include "signal/ShortTimeSpectrum.h"

namespace py = pybind11;

namespace {

using Doubles = py::array_t<double, py::array::c_style | py::array::forcecast>;

// The window of `kind` ("hann" or "tukey") of n values.
py::array Window(const std::string& kind, int n, double alpha) {
    if (n < 1)
        throw py::value_error("a window has at least 1 value");
    // Every kind other than "hann" gets the Tukey window; alpha matters only there.
    const std::vector<double> w = kind == "hann" ? HannWindow(n) : TukeyWindow(n, alpha);
    Doubles out(static_cast<py::ssize_t>(n));
    std::copy(w.begin(), w.end(), out.mutable_data());
    return out;
}

// The densities, shape (N/2 + 1, segments), of the float64 samples x for
// the window's N (a power of two) and segments `step` samples apart.
py::array Densities(const Doubles& x, const Doubles& window, std::int64_t step, double rate) {
    if (x.ndim() != 1 || window.ndim() != 1)
        throw py::value_error("x and the window are one-dimensional");
    const auto N = static_cast<int>(window.size());
    // N & (N - 1) clears the lowest set bit, which leaves 0 for a power of two: 8 & 7 is 0, but 12
    // & 11 is 8.
    if (N < kMinFrame || N > kMaxFrame || (N & (N - 1)) != 0)
        throw py::value_error("segment takes a power of two from 4 to 2^24");
    // The overlap is N - step: with N = 256, step 256 means overlap 0 and step 1 means 255.
    if (step < 1 || step > N)
        throw py::value_error("overlap takes 0 to segment - 1 samples");
    if (!std::isfinite(rate) || rate <= 0)
        throw py::value_error("rate takes a positive finite number of samples per second");
    const std::int64_t count = x.size();
    const std::int64_t segments = SegmentCount(count, N, step);
    // One row for each frequency from 0 to half the rate: N = 256 gives 129.
    Doubles power({static_cast<py::ssize_t>(N / 2 + 1), static_cast<py::ssize_t>(segments)});
    const std::vector<double> w(window.data(), window.data() + N);
    const double* samples = x.data();
    double* out = power.mutable_data();
    TRunControl control;
    bool stopped = false;
    RunWithoutGil(control, [&] {
        try {
            SegmentPowerDensity(samples, count, w, step, rate, out, &control);
        } catch (const RunStopped&) {
            stopped = true;
        }
    });
    if (stopped)
        RaiseFunctionError("Stopped");
    return power;
}

} // namespace

void RegisterSpectrogram(py::module_& module) {
    module.def("window", &Window, py::arg("kind"), py::arg("n"), py::arg("alpha"));
    module.def("spectrogram", &Densities, py::arg("x"), py::arg("window"), py::arg("step"),
               py::arg("rate"));
}
