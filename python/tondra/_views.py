"""The numpy arrays that share a signal's samples.

A view is a ``SampleView``, an ndarray that follows the arrays made from it
by slicing, indexing, reshaping or ``.view()``: when the signal lets go of
its array (it is resized, replaced, removed, read from a file, or its
session closes), every one of them becomes read-only at once and keeps the
values it had. Results that do not share the samples (arithmetic, copies)
are plain ndarrays.
"""
import weakref

import numpy


class SampleView(numpy.ndarray):
    """A float64 view of a signal's samples (see tondra.Signal.samples)."""

    def __array_finalize__(self, obj):
        family = getattr(obj, "_family", None)
        if family is None or self.base is None or not numpy.may_share_memory(self, obj):
            self._family = None
            return
        self._family = family
        family.append(weakref.ref(self))
        if len(family) > 2 * family.pruned + 64:
            family[:] = [ref for ref in family if ref() is not None]
            family.pruned = len(family)

    def __array_wrap__(self, array, context=None, *args):
        if getattr(array, "_family", None) is not None:
            return array
        return numpy.asarray(array).view(numpy.ndarray)

    def copy(self, order="C"):
        return numpy.array(self, order=order)

    def __reduce__(self):  # pickles (and copies to other processes) as a plain array
        return numpy.asarray(self).copy().__reduce__()


class _Family(list):
    """Weak references to a view and the arrays made from it."""
    pruned = 0


def adopt(array):
    """The root view of the samples that `array` (a plain view) shows."""
    root = array.view(SampleView)
    root._family = _Family([weakref.ref(root)])
    return root


def release(root):
    """Makes the root view and everything made from it read-only."""
    for ref in root._family:
        view = ref()
        if view is not None:
            view.flags.writeable = False
