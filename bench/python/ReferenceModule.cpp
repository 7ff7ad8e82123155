// tondra_bench_reference: the C++ side of python_bench.py, in the same
// process as the Python side so that both are measured under the same load:
// Block::FFT as a program calls it, and memcpy into a warm and into a fresh
// array.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "platform/RunControl.h"
#include "signal/Block.h"

namespace py = pybind11;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Seconds of each of `iterations` transforms of `input`, each copied into
// the block first (as python_bench.py copies it through the view).
std::vector<double> BlockFft(const py::array_t<double>& input, int iterations) {
    const int n = static_cast<int>(input.size());
    Block block(n);
    TRunControl control;
    std::vector<double> seconds;
    py::gil_scoped_release release;
    for (int i = 0; i < iterations; ++i) {
        const Clock::time_point start = Clock::now();
        std::memcpy(block.Data(), input.data(), sizeof(double) * static_cast<size_t>(n));
        block.FFT(&control);
        seconds.push_back(Seconds(start));
    }
    return seconds;
}

// Seconds of memcpy of `input` into one array kept warm, or (fresh) into a
// new array each time, whose pages are faulted in by the copy.
std::vector<double> Memcpy(const py::array_t<double>& input, int iterations, bool fresh) {
    const size_t bytes = sizeof(double) * static_cast<size_t>(input.size());
    void* warm = std::malloc(bytes);
    if (warm == nullptr)
        throw std::bad_alloc();
    std::memset(warm, 0, bytes);
    std::vector<double> seconds;
    py::gil_scoped_release release;
    for (int i = 0; i < iterations; ++i) {
        const Clock::time_point start = Clock::now();
        void* target = fresh ? std::malloc(bytes) : warm;
        std::memcpy(target, input.data(), bytes);
        // Keeps the copy: the compiler may not drop it as never read.
        asm volatile("" : : "r"(target) : "memory");
        if (fresh)
            std::free(target);
        seconds.push_back(Seconds(start));
    }
    std::free(warm);
    return seconds;
}

} // namespace

PYBIND11_MODULE(tondra_bench_reference, m) {
    m.def("block_fft", &BlockFft);
    m.def("memcpy", &Memcpy, py::arg("input"), py::arg("iterations"), py::arg("fresh"));
}
