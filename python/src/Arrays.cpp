/*
 * Moves samples between numpy arrays and blocks. On the way in, the array's shape, type and length
 * are tested before the block is allocated, and the samples then go straight into its storage, by
 * one memcpy or piece by piece through a numpy view of it. On the way out no sample is copied: a
 * capsule takes over the block and frees it once no array refers to it.
 */
#include "Arrays.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <string>

#include "Calls.h"
#include "signal/Block.h"

namespace py = pybind11;

namespace {

// Samples converted per step: a few hundred kilobytes of any dtype.
constexpr py::ssize_t kPiece = py::ssize_t{1} << 16;

// A view of `n` samples at `p` that does not own them.
py::array ViewOf(double* p, py::ssize_t n) {
    // Without a base object pybind11 would copy the samples; this capsule, which frees nothing,
    // makes the array refer to `p` itself. The view must not outlive the block.
    const py::capsule none(p, [](void*) {});
    return py::array(py::dtype::of<double>(), {n}, {py::ssize_t{sizeof(double)}}, p, none);
}

} // namespace

std::unique_ptr<TBlock> BlockFromArray(py::handle values, double interval) {
    const py::array array = py::array::ensure(values);
    if (!array)
        throw py::type_error("A signal takes an array of real numbers");
    if (array.ndim() != 1)
        throw py::value_error("A signal takes a one-dimensional array, not one of " +
                              std::to_string(array.ndim()) + " dimensions");
    const char kind = array.dtype().kind();
    if (kind != 'b' && kind != 'i' && kind != 'u' && kind != 'f')
        throw py::type_error("A signal takes real numbers, not " +
                             py::str(array.dtype()).cast<std::string>());
    const py::ssize_t n = array.shape(0);
    if (n > std::numeric_limits<int32_t>::max())
        throw py::value_error("A signal holds at most 2147483647 samples, not " +
                              std::to_string(n));
    auto signal = std::make_unique<TBlock>(static_cast<int>(n), interval, "sec");
    double* out = signal->GetBlock().Data();
    if (n == 0)
        return signal;
    // Only float64 in the machine's byte order may be copied as bytes; numpy
    // converts everything else, the other byte order too.
    const char order = array.dtype().byteorder();
    const bool native =
        order == '=' || order == (std::endian::native == std::endian::little ? '<' : '>');
    const bool plain = kind == 'f' && array.itemsize() == sizeof(double) && native &&
                       (array.flags() & py::array::c_style) != 0;
    if (plain) {
        const void* in = array.data();
        WithoutGil([&] { std::memcpy(out, in, sizeof(double) * static_cast<std::size_t>(n)); });
        return signal;
    }
    const py::array target = ViewOf(out, n);
    // With n = 150000 the pieces are [0, 65536), [65536, 131072) and [131072, 150000); numpy
    // converts each one while assigning it into the view.
    for (py::ssize_t begin = 0; begin < n; begin += kPiece) {
        const py::slice piece(begin, std::min(n, begin + kPiece), 1);
        target[piece] = array[piece];
    }
    return signal;
}

py::array OwningArray(std::unique_ptr<Block> block) {
    const int n = block->GetSize();
    double* p = block->Data();
    if (p == nullptr)
        return py::array_t<double>(0);
    // Size and pointer are read before this because release() leaves `block` empty.
    const py::capsule owner(block.release(), [](void* b) { delete static_cast<Block*>(b); });
    return py::array(py::dtype::of<double>(), {n}, {sizeof(double)}, p, owner);
}
