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

// Python's warning for the note of a rounded rate or a damaged file, when there is one.
void Warn(const std::string& note) {
    if (!note.empty() && PyErr_WarnEx(PyExc_UserWarning, note.c_str(), 1) != 0)
        throw py::error_already_set();
}

// (samples, rate) of an audio file: channel `channel` (from 0) as the signal
// window's Import reads it, or with a negative channel every channel as an
// (n, channels) array.
py::tuple ReadWave(const std::string& path, int channel) {
    TRunControl control;
    if (channel >= 0) {
        auto block = std::make_unique<Block>();
        std::string note;
        RunWaveTransfer(control, channel, [&] { note = ReadWaveBlock(path, *block, &control); });
        Warn(note);
        const int rate = BlockSampleRate(*block);
        return py::make_tuple(OwningArray(std::move(block)), rate);
    }
    auto frames = std::make_unique<WaveFrames>();
    RunWaveTransfer(control, 0, [&] { *frames = ReadWaveFrames(path, &control); });
    Warn(frames->note);
    const py::ssize_t n = frames->Count();
    const py::ssize_t width = frames->channels;
    const uint32_t rate = frames->rate;
    double* data = frames->samples.data();
    py::capsule owner(frames.release(),
                      [](void* p) { delete static_cast<WaveFrames*>(p); }); // NOLINT
    return py::make_tuple(py::array_t<double>({n, width}, data, owner), rate);
}

WaveSaveOptions SaveOptions(int container, int format, bool normalize) {
    return {static_cast<WaveContainer>(container), static_cast<WaveSampleFormat>(format),
            normalize};
}

// Writes samples at `rate` as the signal window's Save does with `options`.
void WriteWave(const std::string& path, py::array_t<double> samples, int rate, int container,
               int format, bool normalize) {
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
    std::string note;
    RunWaveTransfer(control, 0, [&] {
        note = WriteWaveBlock(block, path, SaveOptions(container, format, normalize), &control);
    });
    Warn(note);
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
        .def("read_wave", [](TPySession& session, const std::string& name, const std::string& path,
                             int channel) { Warn(session.ReadWave(name, path, channel)); })
        .def("write_wave",
             [](TPySession& session, const std::string& name, const std::string& path,
                int container, int format, bool normalize) {
                 Warn(session.WriteWave(name, path, SaveOptions(container, format, normalize)));
             })
        .def_static("catalogue", &TPySession::Catalogue);

    RegisterArrayFunctions(m);
    m.def("read_wave", &ReadWave, py::arg("path"), py::arg("channel"));
    m.def("write_wave", &WriteWave, py::arg("path"), py::arg("samples"), py::arg("rate"),
          py::arg("container"), py::arg("format"), py::arg("normalize"));
}
