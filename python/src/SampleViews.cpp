#include "SampleViews.h"

#include <memory>

#include "signal/Block.h"
#include "signal/Samples.h"

namespace py = pybind11;

py::array TSampleViews::View(double* p, int n) {
    if (p == nullptr)
        return py::array_t<double>(0);
    PinSamples(p);
    py::capsule pin(p, [](void* samples) { UnpinSamples(static_cast<double*>(samples)); });
    py::array view(py::dtype::of<double>(), {n}, {sizeof(double)}, p, pin);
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
        array.attr("setflags")(py::arg("write") = false);
        return true;
    });
}

py::array OwningArray(std::unique_ptr<Block> block) {
    const int n = block->GetSize();
    double* p = block->Data();
    if (p == nullptr)
        return py::array_t<double>(0);
    py::capsule owner(block.release(), [](void* b) { delete static_cast<Block*>(b); });
    return py::array(py::dtype::of<double>(), {n}, {sizeof(double)}, p, owner);
}
