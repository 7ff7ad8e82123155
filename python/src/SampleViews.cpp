/*
 * Hands out numpy arrays on a block's own samples and keeps weak references to them, so that
 * Sweep() can turn those read-only whose samples were released.
 */
#include "SampleViews.h"

#include "signal/Samples.h"

namespace py = pybind11;

namespace {

py::object& Views() {
    // Never deleted, as the interpreter may be gone when static objects are destroyed.
    static py::object* views = new py::object(py::module_::import("tondra._views"));
    return *views;
}

} // namespace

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
