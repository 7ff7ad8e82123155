"""Tondra's signal-processing core from Python.

A :class:`Session` holds its own signals, variables, function parameters and
random state, as one run of the desktop program or of tondra-run does;
sessions are independent and may run on different threads at once. Scripts
run with :meth:`Session.run`; every library function is also a method of the
session, taking its parameters by position or by keyword::

    import tondra
    s = tondra.Session()
    s.run("!create(x; 1024; 1/8000)\\n!Formula(x; sin(2*Pi*1000*x))")
    s.SpDens("x", hamming=1, db=1)
    spectrum = s.signals["x"].samples      # a numpy view of the samples

Long work runs with the GIL released; Ctrl+C (KeyboardInterrupt) stops it as
the Stop button does, leaving the signals as they were.
"""
import collections.abc
import inspect
import typing

import numpy

from ._core import FunctionError, PlatformError, TondraError, WaveError
from . import _core

__all__ = ["Session", "Signal", "Result", "read_wave", "write_wave", "TondraError",
           "FunctionError", "PlatformError", "WaveError"]

_CHANNELS = {"left": 0, "right": 1}


class Result(typing.NamedTuple):
    """What a run gives back: ``ok`` when every statement succeeded, the
    run's ``output`` (the program's text, lines ended by CR LF), and for a
    failed run the ``line`` and ``column`` (from 1) of the failing statement
    and its ``message`` (the last line of the output)."""
    ok: bool
    output: str
    line: int
    column: int
    message: str


class Signal:
    """One signal of a session, found by its name on every access.

    ``samples`` is a writable numpy view that shares memory with the signal:
    a write through it is seen by the next script or function, and what they
    compute in place is seen through it. When the signal gets a new array
    (resized, replaced, removed, read from a file, ...) an older view is
    made read-only and keeps the values it had; take ``samples`` again for
    the new ones. Never write to a view while its session runs on another
    thread.
    """

    def __init__(self, session, name):
        self._session = session
        self.name = name

    @property
    def samples(self) -> numpy.ndarray:
        return self._session._core.samples(self.name)

    @samples.setter
    def samples(self, values):
        """New samples (any size) with the signal's start, interval, unit and
        domain kept."""
        kept = self.start, self.interval, self.unit, self.domain
        self._session.signals[self.name] = values
        self.start, self.interval, self.unit, self.domain = kept

    size = property(lambda self: self._session._core.attribute(self.name, "size"),
                    doc="The number of samples.")

    def _attribute(name, doc):
        return property(lambda self: self._session._core.attribute(self.name, name),
                        lambda self, value: self._session._core.set_attribute(
                            self.name, name, value), doc=doc)

    start = _attribute("start", "The abscissa of sample 0.")
    interval = _attribute("interval", "The sampling interval (1 / rate).")
    unit = _attribute("unit", "The abscissa's unit, at most 10 characters.")
    domain = _attribute("domain", "'time', 'complex' (a split spectrum) or 'power'.")
    del _attribute

    def __array__(self, dtype=None):
        return numpy.asarray(self.samples, dtype=dtype)

    def __len__(self):
        return self.size

    def __repr__(self):
        return (f"<tondra.Signal {self.name!r}: {self.size} samples, interval "
                f"{self.interval:g} {self.unit}, {self.domain}>")


class _Signals(collections.abc.MutableMapping):
    """The session's signals by name, in the registry's order. Assigning an
    array (float64, or anything numpy converts to it) creates the signal or
    replaces it: interval 1, unit "sec", start 0, time domain."""

    def __init__(self, session):
        self._session = session

    def __getitem__(self, name):
        if not isinstance(name, str) or not self._session._core.has_signal(name):
            raise KeyError(name)
        return Signal(self._session, name)

    def __setitem__(self, name, values):
        if isinstance(values, Signal):
            values = values.samples
        array = numpy.ascontiguousarray(values, dtype=numpy.float64)
        self._session._core.set_signal(name, array)

    def __delitem__(self, name):
        self._session._core.remove_signal(name)

    def __iter__(self):
        return iter(self._session._core.signal_names())

    def __len__(self):
        return len(self._session._core.signal_names())

    def __contains__(self, name):
        return isinstance(name, str) and self._session._core.has_signal(name)

    def __repr__(self):
        return f"<tondra signals {list(self)}>"


class _Variables(collections.abc.MutableMapping):
    """The session's variables list by name: the values the next statement
    reads (kept with 15 significant digits, as the program keeps them).
    e and Pi are always there."""

    def __init__(self, session):
        self._session = session

    def __getitem__(self, name):
        return dict(self._session._core.variables())[name]

    def __setitem__(self, name, value):
        self._session._core.set_variable(name, float(value))

    def __delitem__(self, name):
        self._session._core.erase_variable(name)

    def __iter__(self):
        return iter([name for name, _ in self._session._core.variables()])

    def __len__(self):
        return len(self._session._core.variables())

    def __repr__(self):
        return repr(dict(self._session._core.variables()))


class Session:
    """A core session: its own signal registry, variables list, function
    parameters and random state.

    One thread at a time works with a session; calls from other threads wait
    for it. Different sessions run on different threads at once.
    """

    def __init__(self):
        self._core = _core.Session()
        self.signals = _Signals(self)
        self.variables = _Variables(self)

    def run(self, script: str) -> Result:
        """Runs a script as F5 does; statements print into ``output``. A
        failing statement ends the run (``ok`` false, its place and message
        given); a platform error (floating-point overflow, invalid
        operation, "Out of memory") raises PlatformError, with the output
        so far as its ``output``, after the variables were written back."""
        return Result(*self._core.run(script))

    def call(self, name: str, *args, **kwargs) -> None:
        """Calls library function ``name``: positional arguments by script
        position, keywords by parameter name. A str is read as the script
        reads it (an expression for a number parameter), numbers are stored
        as they are, a Signal gives its name; None and parameters left out
        keep the values of the function's last use. A failure raises
        FunctionError with the function's message; the signals stay as they
        were."""
        args = [a.name if isinstance(a, Signal) else a for a in args]
        kwargs = {k: v.name if isinstance(v, Signal) else v for k, v in kwargs.items()}
        self._core.call(name, *args, **kwargs)

    def stop(self) -> None:
        """Asks the running script or function to stop, from any thread."""
        self._core.stop()

    def reset(self) -> None:
        """Back to the start: no signals, variables e and Pi, every function
        with its default parameters, random state 1."""
        self._core.reset()

    def read_wave(self, name: str, path: str, channel: str = "left") -> Signal:
        """Reads a wave file into signal ``name`` (replacing it), as
        tondra-run's --import does."""
        self._core.read_wave(name, str(path), _channel(channel))
        return Signal(self, name)

    def write_wave(self, name: str, path: str) -> None:
        """Writes signal ``name`` as a 16-bit mono wave file, as tondra-run's
        --export does."""
        self._core.write_wave(name, str(path))


def _channel(channel):
    if channel not in _CHANNELS:
        raise ValueError("channel is 'left' or 'right'")
    return _CHANNELS[channel]


def read_wave(path, channel: str = "left"):
    """Reads a wave file: (samples, rate), the samples as -32768 .. 32767
    (8- and 16-bit PCM mono or stereo, 24- and 32-bit integer and 32-bit
    float mono). Failures raise WaveError with the program's message."""
    return _core.read_wave(str(path), _channel(channel))


def write_wave(path, samples, rate: int) -> None:
    """Writes samples as 16-bit mono PCM at ``rate``, scaled so that the
    largest magnitude becomes 32767; the old file stays until the new one
    is complete. Failures raise WaveError with the program's message."""
    _core.write_wave(str(path), numpy.ascontiguousarray(samples, dtype=numpy.float64), int(rate))


def _library_method(name, description, params):
    def method(self, *args, **kwargs):
        self.call(name, *args, **kwargs)

    lines = [description or f"The library function {name}.", "",
             "Parameters (None or left out: the value of the last use):"]
    lines += [f"    {p}: {kind} (default {default!r})" for p, kind, default in params]
    method.__name__ = method.__qualname__ = name
    method.__doc__ = "\n".join(lines)
    method.__signature__ = inspect.Signature(
        [inspect.Parameter("self", inspect.Parameter.POSITIONAL_ONLY)] +
        [inspect.Parameter(p, inspect.Parameter.POSITIONAL_OR_KEYWORD, default=None)
         for p, _, _ in params])
    return method


# One method per library function, as the function registry lists them.
for _name, _description, _params in _core.Session().catalogue():
    setattr(Session, _name, _library_method(_name, _description, _params))
del _name, _description, _params
