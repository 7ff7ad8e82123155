"""Signals as numpy arrays: shared memory in both directions, views after
the signal got a new array, assignment of arrays."""
import gc

import numpy
import pytest

import tondra


def test_writes_through_the_view_reach_scripts_and_back(session):
    session.run("!create(x; 8; 0.5; ms)")
    view = session.signals["x"].samples
    assert view.dtype == numpy.float64 and view.flags.writeable
    view[3] = 42.5
    assert session.run("[x:3]").output == "42.5\r\n"
    session.run("[x:2] = 7\n!AddVal(x; 1)")
    assert list(view) == [1, 1, 8, 43.5, 1, 1, 1, 1]
    session.FFT("x")  # in place: the same view holds the spectrum
    assert view.flags.writeable
    assert view[0] == pytest.approx(numpy.sum([1, 1, 8, 43.5, 1, 1, 1, 1]) * 2 / numpy.sqrt(8))
    signal = session.signals["x"]
    assert (signal.size, signal.start, signal.unit, signal.domain) == (8, 0.0, "ms", "complex")
    assert signal.interval == 1 / (8 * 0.5)


def test_a_new_array_leaves_old_views_read_only_and_intact(session, tmp_path):
    session.signals["x"] = [1.0, 2.0, 3.0]
    view = session.signals["x"].samples
    part = view[1:]
    session.run("!create(x; 5)")  # replaces the signal: a new array
    assert not view.flags.writeable
    assert list(view) == [1, 2, 3] and list(part) == [2, 3]
    assert list(session.signals["x"].samples) == [0] * 5

    view = session.signals["x"].samples
    session.run("!create(t; 100; 1/8000)\n!Formula(t; sin(n))")
    session.write_wave("t", tmp_path / "t.wav")
    session.read_wave("x", tmp_path / "t.wav")
    assert not view.flags.writeable and list(view) == [0] * 5

    view = session.signals["x"].samples
    del session.signals["x"]
    assert not view.flags.writeable and len(view) > 0
    other = tondra.Session()
    other.signals["y"] = numpy.arange(4.0)
    view = other.signals["y"].samples
    del other
    gc.collect()
    assert list(view) == [0, 1, 2, 3]  # the session is gone, the samples are not
    assert not view.flags.writeable


def test_assigning_arrays(session):
    session.signals["a"] = numpy.arange(5, dtype=numpy.int16)
    session.signals["b"] = [0.5, -1]
    session.signals["c"] = numpy.arange(10.0)[::2]  # not contiguous: copied
    session.signals["d"] = numpy.zeros(0)
    assert list(session.signals) == ["a", "b", "c", "d"]
    assert list(session.signals["c"].samples) == [0, 2, 4, 6, 8]
    a = session.signals["a"]
    assert (a.size, a.interval, a.unit, a.start, a.domain) == (5, 1.0, "sec", 0.0, "time")
    a.interval, a.unit, a.start, a.domain = 0.25, "a very long unit", 2.0, "power"
    assert (a.interval, a.unit, a.start, a.domain) == (0.25, "a very lon", 2.0, "power")
    source = numpy.arange(3.0)
    session.signals["e"] = source
    source[0] = 9  # the signal holds a copy
    assert session.signals["e"].samples[0] == 0
    session.signals["f"] = session.signals["e"]
    assert list(session.signals["f"].samples) == [0, 1, 2]
    a.samples = [4.0, 5.0]  # new samples, the attributes kept
    assert (list(a.samples), a.interval, a.unit, a.start, a.domain) == (
        [4, 5], 0.25, "a very lon", 2.0, "power")
    with pytest.raises(ValueError):
        session.signals["g"] = numpy.zeros((2, 2))
    with pytest.raises(ValueError):
        a.domain = "frequency"
    with pytest.raises(KeyError):
        session.signals["nosuch"]
    with pytest.raises(KeyError):
        del session.signals["nosuch"]


def test_every_slice_of_an_old_view_becomes_read_only(session):
    session.signals["x"] = numpy.arange(8.0)
    view = session.signals["x"].samples
    slices = [view[2:], view[::2], view[1:6][1:], view.reshape(2, 4).T, view.view()]
    results = [view * 2, view.copy(), numpy.array(view)]  # new arrays of their own
    view[0] = -1  # still the signal's: the write reaches it
    assert session.signals["x"].samples[0] == -1
    session.Formula("x", "2*n")  # in place: the views stay the signal's
    assert all(s.flags.writeable for s in slices) and slices[0][0] == 4
    session.signals["x"] = [1.0]  # replaced: every view of the old array is read-only
    assert not view.flags.writeable
    assert not any(s.flags.writeable for s in slices)
    assert all(r.flags.writeable and type(r) is numpy.ndarray for r in results)
    with pytest.raises(ValueError):
        slices[1][0] = 5
    assert list(slices[0]) == [4, 6, 8, 10, 12, 14]


def test_set_with_rate_and_attribute_errors(session):
    signal = session.signals.set("t", numpy.zeros(4, dtype=numpy.float32), rate=8000,
                                 start=0.5, unit="s")
    assert (signal.interval, signal.start, signal.unit) == (1 / 8000, 0.5, "s")
    for attribute, value, error in [("interval", "abc", TypeError), ("start", None, TypeError),
                                    ("interval", float("nan"), ValueError),
                                    ("unit", 5, TypeError), ("unit", "a\0b", ValueError)]:
        with pytest.raises(error, match=attribute):
            setattr(signal, attribute, value)
    with pytest.raises(TypeError, match="A signal name is a str"):
        session.signals[5] = [1.0]
    with pytest.raises(ValueError, match="rate"):
        session.signals.set("t", [1.0], rate=0)
    with pytest.raises(TypeError, match="real numbers"):
        session.signals["c"] = numpy.ones(3, dtype=complex)
    with pytest.raises(ValueError, match="zero byte"):
        session.signals["a\0b"] = [1.0]


def test_close_context_manager_and_repr():
    with tondra.Session() as session:
        session.signals["x"] = numpy.zeros(4)
        session.signals["gone"] = numpy.zeros(2)
        gone = session.signals["gone"]
        del session.signals["gone"]
        assert repr(gone) == "<tondra.Signal 'gone': removed>"
        session.variables["a"] = 2
        assert repr(session) == "<tondra.Session: signals [x (4 time)], variables [a=2]>"
        signal = session.signals["x"]
        assert repr(signal) == "<tondra.Signal 'x': 4 samples, interval 1 sec, time>"
        view = signal.samples
    assert not view.flags.writeable
    assert repr(session) == "<tondra.Session closed>"
    assert repr(signal) == "<tondra.Signal 'x' of a closed session>"
    with pytest.raises(ValueError, match="closed"):
        session.run("1")
    session.close()  # again: nothing
    assert repr(tondra.Session(strict=False)).startswith("<tondra.Session strict=False")
