#include "SampleViews.h"

#include "signal/Samples.h"

namespace py = pybind11;

namespace {

// tondra._views, imported with the module and kept for the life of the
// process. Importing it on first use, under the guard of a function-local
// static, would deadlock: the import lets other threads take the GIL, and a
// second thread would wait for the guard holding the GIL that the first one
// needs back.
py::object* s_pViews = nullptr;

py::object& Views() {
    return *s_pViews;
}

} // namespace

void InitSampleViews() {
    s_pViews = new py::object(py::module_::import("tondra._views"));
}

py::object TSampleViews::View(double* p, int n) {
    if (p == nullptr)
        return py::array_t<double>(0);
    PinSamples(p);
    const py::capsule pin(p, [](void* samples) { UnpinSamples(static_cast<double*>(samples)); });
    // With pin as its base the array shares p instead of copying it.
    const py::array plain(py::dtype::of<double>(), {n}, {sizeof(double)}, p, pin);
    py::object view = Views().attr("adopt")(plain);
    m_Views.push_back({py::weakref(view), p});
    return view;
}

void TSampleViews::Sweep() {
    std::erase_if(m_Views, [](TView& view) {
        py::object array = view.array();
        if (array.is_none())
            return true;
        if (!SamplesReleased(view.samples))
            return false;
        Views().attr("release")(array);
        return true;
    });
}
