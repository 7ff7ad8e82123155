// tondra._core: the core's sessions, functions and wave files for Python.
// The Python package (tondra/__init__.py) builds the public names on it.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "ArrayFunctions.h"
#include "Arrays.h"
#include "Calls.h"
#include "Errors.h"
#include "FunctionCall.h"
#include "Interrupt.h"
#include "PySession.h"
#include "SampleViews.h"
#include "SessionLock.h"
#include "SpectrogramFunction.h"
#include "UserMessages.h"
#include "platform/RunControl.h"
#include "signal/Block.h"
#include "wave/WaveTransfer.h"

namespace py = pybind11;

namespace {

// Python's warning for the note of a rounded rate or a damaged file, when there is one.
void Warn(const std::string& note) {
    // PyErr_WarnEx returns nonzero when the program's warning filter turns the warning into an
    // exception, which then has to be thrown on.
    if (!note.empty() && PyErr_WarnEx(PyExc_UserWarning, note.c_str(), 1) != 0)
        throw py::error_already_set();
}

// A file object's content for the core: a buffer (bytes, bytearray,
// memoryview) held while the call lasts, or (descriptor, position) of a
// file object on a regular file; None for a file by its name.
class TContent {
public:
    explicit TContent(const py::object& data) {
        if (data.is_none())
            return;
        m_bGiven = true;
        if (py::isinstance<py::tuple>(data)) {
            const auto [descriptor, start] = data.cast<std::pair<int, long long>>();
            m_Bytes.descriptor = descriptor;
            m_Bytes.start = start;
            return;
        }
        m_Info = py::buffer(data).request();
        if (m_Info.ndim != 1 || m_Info.strides[0] != m_Info.itemsize)
            throw py::value_error("The content must be one contiguous run of bytes");
        m_Bytes = {static_cast<const unsigned char*>(m_Info.ptr),
                   static_cast<size_t>(m_Info.size * m_Info.itemsize)};
    }
    const WaveContent* Bytes() const { return m_bGiven ? &m_Bytes : nullptr; }

private:
    py::buffer_info m_Info;
    WaveContent m_Bytes;
    bool m_bGiven = false;
};

// The bytes of a file written into memory, for a file object; None for a
// file written by its name.
py::object Written(const std::vector<unsigned char>* memory) {
    if (memory == nullptr)
        return py::none();
    return py::bytes(reinterpret_cast<const char*>(memory->data()), memory->size());
}

// (samples, rate) of an audio file (`path`, or the content `data` of a file
// object called `path`): channel `channel` (from 0) as the signal window's
// Import reads it, or with a negative channel every channel as an
// (n, channels) array.
py::tuple ReadWave(const std::string& path, const py::object& data, int channel) {
    const TContent content(data);
    TRunControl control;
    if (channel >= 0) {
        auto block = std::make_unique<Block>();
        std::string note;
        RunWaveTransfer(control, channel,
                        [&] { note = ReadWaveBlock(path, *block, &control, content.Bytes()); });
        Warn(note);
        const int rate = BlockSampleRate(*block);
        return py::make_tuple(OwningArray(std::move(block)), rate);
    }
    auto frames = std::make_unique<WaveFrames>();
    RunWaveTransfer(control, 0, [&] { *frames = ReadWaveFrames(path, &control, content.Bytes()); });
    Warn(frames->note);
    const py::ssize_t n = frames->Count();
    const py::ssize_t width = frames->channels;
    const uint32_t rate = frames->rate;
    double* samples = frames->samples.data();
    py::capsule owner(frames.release(),
                      [](void* p) { delete static_cast<WaveFrames*>(p); }); // NOLINT
    return py::make_tuple(py::array_t<double>({n, width}, samples, owner), rate);
}

WaveSaveOptions SaveOptions(int container, int format, bool normalize) {
    // The casts accept any number, so callers must pass the values of the enumerators.
    return {static_cast<WaveContainer>(container), static_cast<WaveSampleFormat>(format),
            normalize};
}

// Writes samples, (frames, channels) or one channel, at `rate` as the
// signal window's Save does with the options; the bytes of the file with
// `memory` (for a file object), else None.
py::object WriteWave(const std::string& path, const py::array_t<double>& samples, double rate,
                     int container, int format, bool normalize, bool memory) {
    if (samples.ndim() != 1 && samples.ndim() != 2)
        throw py::value_error("Samples are a one-dimensional array or one of (frames, channels)");
    const py::ssize_t channels = samples.ndim() == 2 ? samples.shape(1) : 1;
    if (channels < 1 || channels > 65535)
        throw py::value_error("A file holds 1 to 65535 channels");
    if (samples.size() > std::numeric_limits<int32_t>::max())
        throw py::value_error("A file holds at most 2147483647 samples");
    if (!(rate >= 1 && rate <= std::numeric_limits<int32_t>::max()))
        throw py::value_error("The rate is at least 1 Hz and at most 2147483647 Hz");
    const int n = static_cast<int>(samples.size());
    Block block(n);
    if (n > 0)
        std::memcpy(block.Data(), samples.data(), sizeof(double) * static_cast<size_t>(n));
    block.Interval() = 1.0 / rate;
    TRunControl control;
    std::string note;
    std::vector<unsigned char> bytes;
    RunWaveTransfer(control, 0, [&] {
        note = WriteWaveBlock(block, path, SaveOptions(container, format, normalize), &control,
                              static_cast<int>(channels), memory ? &bytes : nullptr);
    });
    Warn(note);
    return Written(memory ? &bytes : nullptr);
}

} // namespace

PYBIND11_MODULE(_core, m) {
    m.doc() = "The Tondra core: sessions, library functions and wave files.";
    InstallUserMessages();
    InitInterrupts();
    InitSessionLocks();
    InitCalls(m);
    RegisterErrors(m);
    InitSampleViews();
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
        .def("read_wave",
             [](TPySession& session, const std::string& name, const std::string& path,
                const py::object& data, int channel) {
                 const TContent content(data);
                 Warn(session.ReadWave(name, path, channel, content.Bytes()));
             })
        .def("write_wave",
             [](TPySession& session, const std::string& name, const std::string& path,
                int container, int format, bool normalize, bool memory) {
                 std::vector<unsigned char> bytes;
                 Warn(session.WriteWave(name, path, SaveOptions(container, format, normalize),
                                        memory ? &bytes : nullptr));
                 return Written(memory ? &bytes : nullptr);
             })
        .def_static("catalogue", &TPySession::Catalogue);

    RegisterArrayFunctions(m);
    RegisterSpectrogram(m);
    m.def("read_wave", &ReadWave, py::arg("path"), py::arg("data"), py::arg("channel"));
    m.def("write_wave", &WriteWave, py::arg("path"), py::arg("samples"), py::arg("rate"),
          py::arg("container"), py::arg("format"), py::arg("normalize"), py::arg("memory"));
}
