// tondra._core: the core's sessions, functions and wave files for Python.
// The Python package (tondra/__init__.py) builds the public names on it.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstring>
#include <limits>
#include <memory>

#include "ArrayFunctions.h"
#include "Arrays.h"
#include "Calls.h"
#include "Errors.h"
#include "FunctionCall.h"
#include "Interrupt.h"
#include "PySession.h"
#include "SessionLock.h"
#include "UserMessages.h"
#include "platform/RunControl.h"
#include "signal/Block.h"
#include "wave/WaveTransfer.h"

namespace py = pybind11;

namespace {

// (samples, rate) of a wave file, as the signal window's Import reads it.
py::tuple ReadWave(const std::string& path, int channel) {
    auto block = std::make_unique<Block>();
    TRunControl control;
    RunWaveTransfer(control, channel, [&] { return ImportWaveFile(path, *block, &control); });
    const int rate = BlockSampleRate(*block);
    return py::make_tuple(OwningArray(std::move(block)), rate);
}

// Writes samples at `rate` as the signal window's Save does.
void WriteWave(const std::string& path, py::array_t<double> samples, int rate) {
    if (samples.ndim() != 1)
        throw py::value_error("A signal takes a one-dimensional array");
    if (samples.shape(0) > std::numeric_limits<int32_t>::max())
        throw py::value_error("A signal holds at most 2147483647 samples");
    if (rate < 1)
        throw py::value_error("The rate is at least 1 Hz");
    const int n = static_cast<int>(samples.shape(0));
    Block block(n);
    if (n > 0)
        std::memcpy(block.Data(), samples.data(), sizeof(double) * static_cast<size_t>(n));
    block.Interval() = 1.0 / rate;
    TRunControl control;
    RunWaveTransfer(control, 0, [&] { return SaveWaveFile(block, path, &control); });
}

} // namespace

PYBIND11_MODULE(_core, m) {
    m.doc() = "The Tondra core: sessions, library functions and wave files.";
    InstallUserMessages();
    InitInterrupts();
    InitSessionLocks();
    InitCalls(m);
    RegisterErrors(m);
    m.def("_set_keep", &SetKeepObject);

    py::class_<TPySession>(m, "Session")
        .def(py::init<bool>(), py::arg("strict"))
        .def("run", &TPySession::Run, py::arg("script"))
        .def("call", &TPySession::Call, py::arg("name"))
        .def("stop", &TPySession::Stop)
        .def("reset", &TPySession::Reset)
        .def("close", &TPySession::Close)
        .def("signal_names", &TPySession::SignalNames)
        .def("has_signal", &TPySession::HasSignal)
        .def("remove_signal", &TPySession::RemoveSignal)
        .def("set_signal", &TPySession::SetSignal)
        .def("samples", &TPySession::Samples)
        .def("attribute", &TPySession::Attribute)
        .def("set_attribute", &TPySession::SetAttribute)
        .def("variables", &TPySession::Variables)
        .def("set_variable", &TPySession::SetVariable)
        .def("erase_variable", &TPySession::EraseVariable)
        .def("read_wave", &TPySession::ReadWave)
        .def("write_wave", &TPySession::WriteWave)
        .def_static("catalogue", &TPySession::Catalogue);

    RegisterArrayFunctions(m);
    m.def("read_wave", &ReadWave, py::arg("path"), py::arg("channel"));
    m.def("write_wave", &WriteWave, py::arg("path"), py::arg("samples"), py::arg("rate"));
}
