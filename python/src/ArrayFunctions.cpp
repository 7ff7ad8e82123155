#include "ArrayFunctions.h"

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Arrays.h"
#include "Calls.h"
#include "Errors.h"
#include "FunctionCall.h"
#include "PySession.h"
#include "UserMessages.h"
#include "eval/Evaluator.h"
#include "platform/Errors.h"
#include "script/Session.h"
#include "signal/Block.h"

namespace py = pybind11;

namespace {

// The calling thread's session, strict, with e and Pi in its table.
TSession& PrivateSession() {
    thread_local std::unique_ptr<TSession> session;
    if (!session) {
        session = std::make_unique<TSession>();
        session->StrictNames = true;
        ResetVariables(*session);
    }
    return *session;
}

struct TInput {
    const char* name;
    py::handle values;
    double interval;
};

// One library function on signals made of `inputs`: `names` sets its
// signal parameters, `kwargs` the others as a call from Python does (the
// catalogue's defaults for the rest). Returns the samples, interval and
// start of signal `output` afterwards.
class TPrivateCall {
public:
    TPrivateCall() : m_Session(PrivateSession()) {}
    ~TPrivateCall() { m_Session.DataManager.Clear(); }
    TPrivateCall(const TPrivateCall&) = delete;
    TPrivateCall& operator=(const TPrivateCall&) = delete;

    void Add(const TInput& input) { Add(input.name, BlockFromArray(input.values, input.interval)); }
    void Add(const char* name, std::unique_ptr<TBlock> block) {
        m_lSamples += block->GetBlock().GetSize();
        m_Session.DataManager.AddSignal(block.release(), name);
    }

    void Run(const char* function, std::initializer_list<std::pair<const char*, const char*>> names,
             const py::kwargs& kwargs = {}) {
        TFuncBase& f = *m_Session.FuncManager.FindFunction(function);
        if (!kwargs.empty() || f.Params().size() > names.size()) {
            try {
                BindArguments(f, py::args(), kwargs);
            } catch (const MessageError& e) {
                throw py::value_error(e.what());
            }
        }
        for (const auto& [param, name] : names)
            f.GetParam(param)->SetStr(name);
        BeginUserMessages();
        m_Session.Control.Clear();
        TExecution run;
        auto execute = [&] { run.Run(f); };
        // Work on a few thousand samples ends within microseconds: releasing
        // the GIL and watching for Ctrl+C would cost more than the work.
        if (m_lSamples < kShortWork)
            execute();
        else
            RunWithoutGil(m_Session.Control, execute);
        run.Raise(f);
    }

    // The samples of `name` as a new array, with its interval and start.
    py::tuple Take(const char* name) {
        auto block = std::make_unique<Block>();
        block->Swap(*m_Session.DataManager.FindBlock(name));
        const double interval = block->Interval();
        const double start = block->Start();
        return py::make_tuple(OwningArray(std::move(block)), interval, start);
    }

    py::object TakeSamples(const char* name) { return Take(name)[0]; }

    Block& Signal(const char* name) { return *m_Session.DataManager.FindBlock(name); }

private:
    static constexpr long kShortWork = 4096;

    TSession& m_Session;
    long m_lSamples = 0;
};

double Interval(double rate) {
    if (!std::isfinite(rate) || rate <= 0)
        throw py::value_error("rate takes a positive finite number of samples per second");
    return 1.0 / rate;
}

py::object Fft(const py::handle& x) {
    TPrivateCall call;
    call.Add({"x", x, 1.0});
    call.Run("FFT", {{"target", "x"}});
    return call.TakeSamples("x");
}

py::object InverseFft(const py::handle& spectrum) {
    TPrivateCall call;
    call.Add({"x", spectrum, 1.0});
    call.Run("TFF", {{"target", "x"}});
    return call.TakeSamples("x");
}

// (power, bin spacing in Hz) of SpDens. In decibels a bin without power is
// -inf, as numpy's 10 log10(0) gives, where the library puts the decibels
// of the smallest positive bin: in an array that floor cannot be told from
// a bin's own value. The other bins are the library's.
py::tuple SpectralDensity(const py::handle& x, double rate, const py::kwargs& flags) {
    TPrivateCall call;
    call.Add({"x", x, Interval(rate)});
    py::kwargs linear;
    for (const auto& [key, value] : flags)
        linear[key] = value;
    const bool db = flags.contains("db") && py::bool_(flags["db"]);
    linear["db"] = 0;
    call.Run("SpDens", {{"target", "x"}}, linear);
    if (db) {
        Block& power = call.Signal("x");
        double* p = power.Data();
        const int half = power.GetSize() / 2;
        std::vector<bool> silent(static_cast<std::size_t>(half));
        for (int k = 0; k < half; ++k)
            silent[static_cast<std::size_t>(k)] = p[k] == 0;
        WithoutGil([&] { power.ToDecibel(); });
        for (int k = 0; k < half; ++k)
            if (silent[static_cast<std::size_t>(k)])
                p[k] = -std::numeric_limits<double>::infinity();
    }
    return call.Take("x");
}

py::object Convolve(const py::handle& x, const py::handle& kernel) {
    TPrivateCall call;
    call.Add({"x", x, 1.0});
    call.Add({"k", kernel, 1.0});
    call.Run("Convolution", {{"source", "k"}, {"target", "x"}});
    return call.TakeSamples("x");
}

// (counts, interval, start) of Histogram into `bins` bins.
py::tuple Histogram(const py::handle& x, int bins, const py::kwargs& bounds) {
    if (bins < 1)
        throw py::value_error("bins takes a whole number of at least 1");
    TPrivateCall call;
    call.Add({"x", x, 1.0});
    call.Add("h", std::make_unique<TBlock>(bins, 1.0, "sec"));
    call.Run("Histogram", {{"target", "h"}, {"source", "x"}}, bounds);
    return call.Take("h");
}

py::object Formula(const std::string& expression, long long n, double rate) {
    CheckNoZeroByte(expression, "The expression");
    if (n < 0 || n > std::numeric_limits<int32_t>::max())
        throw py::value_error("n takes a number of samples from 0 to 2147483647");
    TPrivateCall call;
    call.Add("x", std::make_unique<TBlock>(static_cast<int>(n), Interval(rate), "sec"));
    py::kwargs text;
    text["expression"] = expression;
    call.Run("Formula", {{"target", "x"}}, text);
    return call.TakeSamples("x");
}

// The Butterworth filters of x sampled at `rate`: `edges` holds the
// function's frequency parameters by name.
py::object Filter(const char* function, const py::handle& x, double rate, const py::kwargs& edges,
                  int order, bool zerophase) {
    TPrivateCall call;
    call.Add({"x", x, Interval(rate)});
    py::kwargs params = edges;
    params["order"] = order;
    params["zerophase"] = zerophase ? 1 : 0;
    call.Run(function, {{"target", "x"}}, params);
    return call.TakeSamples("x");
}

py::object LowPass(const py::handle& x, double cutoff, double rate, int order, bool zerophase) {
    py::kwargs edges;
    edges["cutoff"] = cutoff;
    return Filter("LowPass", x, rate, edges, order, zerophase);
}

py::object HighPass(const py::handle& x, double cutoff, double rate, int order, bool zerophase) {
    py::kwargs edges;
    edges["cutoff"] = cutoff;
    return Filter("HighPass", x, rate, edges, order, zerophase);
}

py::object BandFilter(const char* function, const py::handle& x, double low, double high,
                      double rate, int order, bool zerophase) {
    py::kwargs edges;
    edges["low"] = low;
    edges["high"] = high;
    return Filter(function, x, rate, edges, order, zerophase);
}

// (psd, bin spacing in Hz, start) of Welch over segments of `segment`.
py::tuple Welch(const py::handle& x, double rate, int segment) {
    TPrivateCall call;
    call.Add({"x", x, Interval(rate)});
    py::kwargs params;
    params["segment"] = segment;
    call.Run("Welch", {{"target", "psd"}, {"source", "x"}}, params);
    return call.Take("psd");
}

py::object Resample(const py::handle& x, double rate, double newRate) {
    TPrivateCall call;
    call.Add({"x", x, Interval(rate)});
    py::kwargs params;
    params["rate"] = newRate;
    call.Run("Resample", {{"target", "x"}}, params);
    return call.TakeSamples("x");
}

} // namespace

void RegisterArrayFunctions(py::module_& module) {
    module.def("fft", &Fft, py::arg("x"));
    module.def("ifft", &InverseFft, py::arg("spectrum"));
    module.def("spdens", &SpectralDensity, py::arg("x"), py::arg("rate"));
    module.def("convolve", &Convolve, py::arg("x"), py::arg("kernel"));
    module.def("histogram", &Histogram, py::arg("x"), py::arg("bins"));
    module.def("formula", &Formula, py::arg("expression"), py::arg("n"), py::arg("rate"));

    // The filters, resampling and averaged spectra.
    module.def("lowpass", &LowPass, py::arg("x"), py::arg("cutoff"), py::arg("rate"),
               py::arg("order"), py::arg("zerophase"));
    module.def("highpass", &HighPass, py::arg("x"), py::arg("cutoff"), py::arg("rate"),
               py::arg("order"), py::arg("zerophase"));
    module.def(
        "bandpass",
        [](const py::handle& x, double low, double high, double rate, int order, bool zerophase) {
            return BandFilter("BandPass", x, low, high, rate, order, zerophase);
        },
        py::arg("x"), py::arg("low"), py::arg("high"), py::arg("rate"), py::arg("order"),
        py::arg("zerophase"));
    module.def(
        "bandstop",
        [](const py::handle& x, double low, double high, double rate, int order, bool zerophase) {
            return BandFilter("BandStop", x, low, high, rate, order, zerophase);
        },
        py::arg("x"), py::arg("low"), py::arg("high"), py::arg("rate"), py::arg("order"),
        py::arg("zerophase"));
    module.def("welch", &Welch, py::arg("x"), py::arg("rate"), py::arg("segment"));
    module.def("resample", &Resample, py::arg("x"), py::arg("rate"), py::arg("new_rate"));
}
