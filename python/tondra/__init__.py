"""Tondra's signal-processing core from Python.

Array functions take numpy arrays (any real dtype, any layout) and return new
ones, as numpy and scipy do; each call works in a private session of its
own thread::

    import numpy, tondra
    x = numpy.sin(2 * numpy.pi * 1000 * numpy.arange(4096) / 8000)
    f, p = tondra.spdens(x, rate=8000, hamming=True, db=True)
    X = tondra.to_complex(tondra.fft(x))    # bins 0 .. N/2, scaled by 2/sqrt(N)

A :class:`Session` holds its own signals, variables, function parameters and
random state, as one run of tondra-run does; sessions are independent and
may run on different threads at once. Scripts run with :meth:`Session.run`;
every library function is also a method of the session::

    with tondra.Session() as s:
        s.run("!create(x; 1024; 1/8000)\\n!Formula(x; sin(2*Pi*1000*x))")
        s.SpDens("x", hamming=1, db=1)
        spectrum = s.signals["x"].samples      # a numpy view of the samples

Long work runs with the GIL released; Ctrl+C (KeyboardInterrupt) stops it as
the Stop button does, leaving the signals as they were.
"""
import collections.abc
import inspect
import math
import operator
import io as _io
import os as _os
import stat as _stat
import typing

import numpy

from ._errors import (FunctionError, InputError, PlatformError, ScriptError,
                      SignalNotFoundError, TondraError, WaveError)
from . import _core, _docs

__version__ = "0.2.0"

__all__ = ["Session", "Signal", "Result", "KEEP", "fft", "ifft", "to_complex", "spdens",
           "power_spectrum", "convolve", "histogram", "formula", "spectrogram", "read_wave",
           "write_wave",
           "lowpass", "highpass", "bandpass", "bandstop", "welch", "resample",
           "TondraError", "FunctionError", "InputError", "SignalNotFoundError", "PlatformError",
           "ScriptError", "WaveError", "__version__"]

_CHANNELS = {"left": 0, "right": 1}


def __dir__():
    # The package's names, without the modules it uses inside (numpy, math, ...).
    return sorted(name for name, value in globals().items() if not inspect.ismodule(value))


class _Keep:
    """Passed for a parameter of a library function, keeps the value that the
    function's last use left (the script's rule for parameters left out)."""

    def __repr__(self):
        return "tondra.KEEP"

    def __reduce__(self):
        return "KEEP"


KEEP = _Keep()
_core._set_keep(KEEP)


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


def _signal_name(name):
    if not isinstance(name, str):
        raise TypeError(f"A signal name is a str, not {type(name).__name__}")
    return name


def _interval(rate):
    if isinstance(rate, (str, bytes)) or not math.isfinite(float(rate)) or float(rate) <= 0:
        raise ValueError(f"rate takes a positive number of samples per second, not {rate!r}")
    return 1.0 / float(rate)


class Signal:
    """One signal of a session, found by its name on every access.

    ``samples`` is a writable numpy view that shares memory with the signal:
    a write through it is seen by the next script or function, and what they
    compute in place is seen through it. When the signal gets a new array
    (resized, replaced, removed, read from a file, its session closed, ...)
    that view and every slice or view made from it become read-only and
    keep the values they had; take ``samples`` again for the new ones. Never
    write to a view while its session runs on another thread.
    """

    def __init__(self, session, name):
        self._session = session
        self.name = name

    @property
    def samples(self) -> numpy.ndarray:
        """The samples as a writable float64 numpy view that shares memory
        with the signal (read-only once the signal gets a new array, see the
        class). Assigning an array (any size, any real dtype) gives the
        signal new samples and keeps its start, interval, unit and domain."""
        return self._session._core.samples(self.name)

    @samples.setter
    def samples(self, values):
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
        core = self._session._core
        if isinstance(core, _Closed):
            return f"<tondra.Signal {self.name!r} of a closed session>"
        if not core.has_signal(self.name):
            return f"<tondra.Signal {self.name!r}: removed>"
        return (f"<tondra.Signal {self.name!r}: {self.size} samples, interval "
                f"{self.interval:g} {self.unit}, {self.domain}>")


class _Signals(collections.abc.MutableMapping):
    """The session's signals by name, in the registry's order. Assigning an
    array (any real dtype, or anything numpy converts) creates the signal or
    replaces it with a copy: interval 1, unit "sec", start 0, time domain;
    ``set`` gives the rate."""

    def __init__(self, session):
        self._session = session

    def __getitem__(self, name):
        if not isinstance(name, str) or not self._session._core.has_signal(name):
            raise SignalNotFoundError(f"Signal not found: {name}", name)
        return Signal(self._session, name)

    def __setitem__(self, name, values):
        if isinstance(values, Signal):
            values = values.samples
        self._session._core.set_signal(_signal_name(name), values, 1.0)

    def set(self, name: str, samples, rate: float | None = None, *, start: float = 0.0,
            unit: str = "sec") -> Signal:
        """Creates or replaces signal ``name`` with a copy of ``samples``,
        sampled at ``rate`` per second (interval 1 / rate; without a rate the
        interval is 1), starting at ``start``, in ``unit``."""
        if isinstance(samples, Signal):
            samples = samples.samples
        interval = 1.0 if rate is None else _interval(rate)
        self._session._core.set_signal(_signal_name(name), samples, interval)
        signal = Signal(self._session, name)
        if start != 0.0:
            signal.start = start
        if unit != "sec":
            signal.unit = unit
        return signal

    def __delitem__(self, name):
        self._session._core.remove_signal(_signal_name(name))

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
    e and Pi are always there and cannot be changed; values are finite."""

    def __init__(self, session):
        self._session = session

    def __getitem__(self, name):
        return dict(self._session._core.variables())[name]

    def __setitem__(self, name, value):
        if not isinstance(name, str):
            raise TypeError(f"A variable name is a str, not {type(name).__name__}")
        if isinstance(value, (str, bytes)) or not hasattr(value, "__float__"):
            raise TypeError(f"A variable holds a number, not {type(value).__name__}")
        self._session._core.set_variable(name, float(value))

    def __delitem__(self, name):
        self._session._core.erase_variable(name)

    def __iter__(self):
        return iter([name for name, _ in self._session._core.variables()])

    def __len__(self):
        return len(self._session._core.variables())

    def __repr__(self):
        return repr(dict(self._session._core.variables()))


class _Closed:
    def __getattr__(self, name):
        raise ValueError("The session is closed")


class Session:
    """A core session: its own signal registry, variables list, function
    parameters and random state.

    ``strict`` (the default): an unknown name in an expression fails its
    statement or call with "<name> is not defined"; ``strict=False`` keeps the
    script language's rule, under which it reads 0 (and is added to the
    variables). One thread at a time works with a session; calls from other
    threads wait for it. Different sessions run on different threads at
    once. As a context manager it closes itself at the end of the block.
    """

    def __init__(self, strict: bool = True):
        self._core = _core.Session(bool(strict))
        self._strict = bool(strict)
        self.signals = _Signals(self)
        self.variables = _Variables(self)

    @property
    def strict(self) -> bool:
        return self._strict

    def run(self, script: str, check: bool = False) -> Result:
        """Runs a script as F5 does; statements print into ``output``. A
        failing statement ends the run: ``ok`` is false and its place and
        message are given, or with ``check`` ScriptError is raised with
        them. A platform error (floating-point overflow, invalid operation,
        "Out of memory") raises PlatformError, with the output so far as its
        ``output``, after the variables were written back. A script with a
        zero byte is refused (ValueError)."""
        result = Result(*self._core.run(script))
        if check and not result.ok:
            raise ScriptError(result.message, result.line, result.column, result.output)
        return result

    def call(self, name: str, *args, **kwargs) -> None:
        """Calls library function ``name``: positional arguments by script
        position, keywords by parameter name. A str is read as the script
        reads it (an expression for a number parameter), numbers are stored
        as they are, a Signal gives its name. A parameter left out or None
        takes its default (the signature shows it); KEEP keeps the value of
        the function's last use. Wrong arguments raise TypeError, bad values
        ValueError; a failure of the function raises FunctionError with its
        message (SignalNotFoundError, also a KeyError, for a missing
        signal), and the signals stay as they were."""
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

    def close(self) -> None:
        """Drops every signal (views of them become read-only) and ends the
        session: later calls raise ValueError. Closing again does nothing."""
        if not isinstance(self._core, _Closed):
            self._core.close()
            self._core = _Closed()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def __repr__(self):
        if isinstance(self._core, _Closed):
            return "<tondra.Session closed>"
        signals = ", ".join(
            f"{name} ({self._core.attribute(name, 'size')} {self._core.attribute(name, 'domain')})"
            for name in self._core.signal_names())
        variables = ", ".join(f"{name}={value:g}" for name, value in self._core.variables()
                              if name not in ("e", "Pi"))
        return (f"<tondra.Session{'' if self._strict else ' strict=False'}: signals "
                f"[{signals}], variables [{variables}]>")

    def read_wave(self, name: str, file, channel="left") -> Signal:
        """Reads one channel of an audio file into signal ``name``
        (replacing it), as tondra-run's --import does: ``file`` is a path
        (str, bytes or path-like) or a binary file object, read from its
        position, and ``channel`` "left", "right" or an index from 0. A
        damaged file gives a UserWarning, as for ``tondra.read_wave``."""
        self._core.read_wave(name, *_wave_input(file), _channel(channel))
        return Signal(self, name)

    def write_wave(self, name: str, file, format=None, subtype="PCM_16",
                   normalize: bool = True) -> None:
        """Writes signal ``name`` as tondra-run's --export does, to a path or
        a binary file object; ``format``, ``subtype`` and ``normalize`` as
        for ``tondra.write_wave``. A rate rounded from the interval gives a
        UserWarning."""
        path, target = _wave_output(file)
        _written(target, self._core.write_wave(name, path, *_save_options(path, format, subtype),
                                               bool(normalize), target is not None))


def _channel(channel):
    if isinstance(channel, str):
        if channel not in _CHANNELS:
            raise ValueError("channel is 'left', 'right' or an index from 0")
        return _CHANNELS[channel]
    if isinstance(channel, bool) or not isinstance(channel, (int, numpy.integer)) or channel < 0:
        raise ValueError("channel is 'left', 'right' or an index from 0")
    return int(channel)


# The containers and sample formats of the core, by soundfile's names.
_FORMATS = {"WAV": 0, "FLAC": 1}
_SUBTYPES = {"PCM_16": 0, "PCM_24": 1, "FLOAT": 2}


def _save_options(path, format, subtype):
    if format is None:
        format = "FLAC" if path.lower().endswith(b".flac") else "WAV"
    if str(format).upper() not in _FORMATS:
        raise ValueError(f"format is one of {', '.join(_FORMATS)}, not {format!r}")
    if str(subtype).upper() not in _SUBTYPES:
        raise ValueError(f"subtype is one of {', '.join(_SUBTYPES)}, not {subtype!r}")
    return _FORMATS[str(format).upper()], _SUBTYPES[str(subtype).upper()]


def _file_name(file):
    """The name of a file object in messages, as bytes."""
    name = getattr(file, "name", None)
    if isinstance(name, (str, bytes)) or hasattr(name, "__fspath__"):
        return _os.fsencode(name)
    return f"<{type(file).__name__}>".encode()


def _regular_file(file):
    """(descriptor, position) of a binary file object on a regular file,
    which the core reads in place; None for any other (also for a
    compressed file, whose descriptor is that of the compressed bytes)."""
    if not isinstance(getattr(file, "raw", file), _io.FileIO):
        return None
    try:
        descriptor, position = file.fileno(), file.tell()
        regular = _stat.S_ISREG(_os.fstat(descriptor).st_mode)
    except (AttributeError, OSError, ValueError):
        return None
    return (descriptor, position) if regular else None


def _wave_input(file):
    """(path, None) for a file by its name, as bytes; (name, content) for a
    binary file object from its position to its end, which is where it is
    left: a regular file's (descriptor, position), read in place, or what
    the object reads."""
    if not hasattr(file, "read"):
        return _os.fsencode(file), None
    if isinstance(file, _io.TextIOBase):
        raise TypeError("a file object opened in binary mode, not in text mode")
    regular = _regular_file(file)
    if regular is not None:
        file.seek(0, _os.SEEK_END)
        return _file_name(file), regular
    content = file.read()
    if not isinstance(content, (bytes, bytearray, memoryview)):
        raise TypeError(f"a file object opened in binary mode, not {type(content).__name__}")
    if isinstance(content, memoryview):
        # The core reads one contiguous run of bytes.
        content = content.cast("B") if content.c_contiguous else content.tobytes()
    return _file_name(file), content


def _wave_output(file):
    """(path, None) for a file by its name; (name, file) for a file object."""
    if hasattr(file, "write"):
        return _file_name(file), file
    return _os.fsencode(file), None


def _written(target, content):
    if target is not None:
        target.write(content)


def read_wave(file, channel=None):
    """Reads an audio file (every format libsndfile reads; 8- and 16-bit PCM
    wave by the program's own reader): (samples, rate). ``file`` is a path
    (str, bytes or path-like, also a FIFO) or a binary file object
    (``open(p, "rb")``, ``io.BytesIO``), read from its position, as
    soundfile takes them. Without a channel the samples are float64 of
    shape (frames, channels), as soundfile's always_2d; with ``channel``
    ("left", "right" or an index from 0) that channel as a one-dimensional
    array, as the signal window's Import reads it; a channel the file lacks
    raises WaveError. Values are on the 16-bit scale (a 16-bit sample as it
    is, a 24-bit one v / 256, a float f x 32768). A file that libsndfile
    cannot decode to its end (cut short, damaged) gives the frames before
    the damage and a UserWarning naming the frame where reading stopped.
    Failures raise WaveError with the program's message."""
    return _core.read_wave(*_wave_input(file), -1 if channel is None else _channel(channel))


def write_wave(file, samples, rate, format=None, subtype="PCM_16",
               normalize: bool = True) -> None:
    """Writes samples at ``rate`` to ``file``, a path (str, bytes or
    path-like) or a binary file object, written at its position. The
    samples are one channel (a one-dimensional array) or (frames, channels)
    as ``read_wave`` gives them, so what it reads writes back. ``format`` is
    "WAV" or "FLAC" (None: by the file name's extension, ".flac" or else
    WAV), ``subtype`` "PCM_16", "PCM_24" or "FLOAT" (WAV only). With
    ``normalize`` the largest magnitude of all channels becomes full scale
    (32767 for 16 bits, as the Save button does); without it the samples
    are written as they are, on the 16-bit scale, and values the subtype
    cannot hold raise WaveError. A rate that is no whole number is rounded
    to the nearest, with a UserWarning, as ``Session.write_wave`` does. The
    old file stays until the new one is complete. Failures raise WaveError
    with the program's message."""
    path, target = _wave_output(file)
    _written(target, _core.write_wave(path, numpy.ascontiguousarray(samples, dtype=numpy.float64),
                                      float(rate), *_save_options(path, format, subtype),
                                      bool(normalize), target is not None))


# The array functions.

def fft(x) -> numpy.ndarray:
    """The library's Fourier transform of the real samples ``x`` (N of them,
    a power of two, at least 2), as a new float64 array in the split layout,
    scaled by 2/sqrt(N): samples 0 .. N/2-1 hold the real parts of bins
    0 .. N/2-1, sample N/2 the real Nyquist bin and samples N/2+1 .. N-1 the
    imaginary parts of bins 1 .. N/2-1. ``to_complex`` gives numpy's N/2+1
    complex bins; bin k is 2/sqrt(N) times ``numpy.fft.rfft(x)[k]``. Bin k is
    at k / (N interval) Hz. A size that is not a power of two raises
    InputError (a ValueError). The layout and the scale are the library's,
    which its spectral functions (SXX, Hamming, ModPhase) read::

        >>> x = numpy.array([1.0, 2, 0, 0, 0, 0, 0, 0])
        >>> tondra.fft(x).round(3)      # re 0..3, re of the Nyquist bin, im 1..3
        array([ 2.121,  1.707,  0.707, -0.293, -0.707, -1.   , -1.414, -1.   ])
        >>> tondra.to_complex(tondra.fft(x)).round(3)   # numpy's layout
        array([ 2.121+0.j   ,  1.707-1.j   ,  0.707-1.414j, -0.293-1.j   ,
               -0.707+0.j   ])
        >>> (numpy.fft.rfft(x) * 2 / numpy.sqrt(8)).round(3)   # the same
        array([ 2.121+0.j   ,  1.707-1.j   ,  0.707-1.414j, -0.293-1.j   ,
               -0.707+0.j   ])"""
    return _core.fft(x)


def ifft(spectrum) -> numpy.ndarray:
    """The inverse of ``fft``: a spectrum in the split layout (N real
    samples, a power of two) or numpy's N/2+1 complex bins (as
    ``to_complex`` gives them, at the library's scale) back to N real
    samples."""
    spectrum = numpy.asarray(spectrum)
    if spectrum.dtype.kind == "c":
        spectrum = _to_split(spectrum)
    return _core.ifft(spectrum)


def to_complex(spectrum) -> numpy.ndarray:
    """The N/2+1 complex bins (numpy's rfft layout) of a spectrum in the
    split layout of N samples, at the library's scale (2/sqrt(N) times
    numpy's)."""
    s = numpy.asarray(spectrum, dtype=numpy.float64)
    if s.ndim != 1 or s.size < 2 or s.size & (s.size - 1):
        raise ValueError(f"A split spectrum has a power of two samples, at least 2, not {s.size}")
    h = s.size // 2
    bins = numpy.empty(h + 1, dtype=numpy.complex128)
    bins.real[:h] = s[:h]
    bins.real[h] = s[h]
    bins.imag[0] = bins.imag[h] = 0.0
    bins.imag[1:h] = s[h + 1:]
    return bins


def _to_split(bins):
    h = bins.size - 1
    if bins.ndim != 1 or h < 1 or h & (h - 1):
        raise ValueError(f"Complex bins are N/2+1 of N a power of two, not {bins.size}")
    split = numpy.empty(2 * h)
    split[:h] = bins.real[:h]
    split[h] = bins.real[h]
    split[h + 1:] = bins.imag[1:h]
    return split


def spdens(x, rate: float = 1.0, hamming: bool = False, db: bool = False):
    """The library's power spectrum of the real samples ``x`` (N, a power of
    two, at least 2) sampled at ``rate`` per second, as ``(freqs, power)``
    of N/2 bins each, as scipy.signal.periodogram returns them: bin k at
    k rate / N Hz holds 4 |X_k|^2 / N for numpy's X = rfft(x), except that
    bin 0 holds the Nyquist bin's power too (the split layout keeps the
    Nyquist bin where bin 0's imaginary part would be). ``hamming`` applies the spectral window first
    (the frequency-domain form of a Hann window on x, except at bins 0, 1
    and N/2-1, where the split layout's neighbours differ); ``db`` gives
    10 log10 of each bin, -inf for a bin of no power as numpy's
    10 * log10(0) gives (the session's SpDens puts the decibels of the
    smallest positive bin there, the library's floor)."""
    power, spacing, _ = _core.spdens(x, rate=float(rate), hamming=int(bool(hamming)),
                                     db=int(bool(db)))
    h = power.size // 2
    return numpy.arange(h) * spacing, power[:h]


power_spectrum = spdens


def convolve(x, kernel) -> numpy.ndarray:
    """``x`` convolved with ``kernel``, centred, as a new array of x's size:
    with h = K // 2 for K taps, sample i is the sum over j of
    kernel[h - j] x[i + j], samples outside x counting as 0, each added in
    ascending order of the kernel. For an odd K that is
    numpy.convolve(x, kernel, "same"); an even kernel sits one sample later
    than numpy's "same"."""
    return _core.convolve(x, kernel)


def histogram(x, bins=10, range=None):
    """Counts the samples of ``x`` (flattened) into ``bins`` bins as the
    library does: ``(counts, edges)``, integer counts as numpy.histogram
    gives them, and the lower edge of each bin, edge k = lo + k w for
    w = (hi - lo) / (bins - 1) and (lo, hi) = ``range`` or x's extremes. Bin
    k counts the samples from its edge up to the next one; the last bin, at
    hi, counts hi and above, the first everything below lo. Unlike
    numpy.histogram, whose ``bins`` bins of (hi - lo) / bins lie between lo
    and hi (bins + 1 edges) and which leaves out what lies outside the
    range, the last bin here begins at hi::

        >>> tondra.histogram([0, 1, 2, 3, 4], bins=5)
        (array([1, 1, 1, 1, 1]), array([0., 1., 2., 3., 4.]))
        >>> numpy.histogram([0, 1, 2, 3, 4], bins=5)
        (array([1, 1, 1, 1, 1]), array([0. , 0.8, 1.6, 2.4, 3.2, 4. ]))

    As numpy does: ``bins`` may be one of numpy's names ('auto', 'fd',
    'sturges', ...) for the number numpy.histogram_bin_edges picks; an empty
    x has the range (0, 1), equal bounds are widened by 0.5 each way, a
    reversed range raises ValueError, and NaN is left out of a given range
    (without a range it raises ValueError, as an infinity does)."""
    x = numpy.asarray(x)
    real = x.dtype.kind in "biuf"
    if real:
        x = x.ravel()
    if range is not None:
        lo, hi = float(range[0]), float(range[1])
        if not (math.isfinite(lo) and math.isfinite(hi)):
            raise ValueError(f"range takes finite bounds, not {tuple(range)!r}")
        if lo > hi:
            raise ValueError(f"range takes (min, max) with min <= max, not {tuple(range)!r}")
        if x.dtype.kind == "f" and numpy.isnan(x).any():
            x = x[~numpy.isnan(x)]
    elif real and x.size > 0:
        lo, hi = float(x.min()), float(x.max())
        if not (math.isfinite(lo) and math.isfinite(hi)):
            raise ValueError(f"autodetected range of [{lo}, {hi}] is not finite: give a range, "
                             "which leaves NaN out")
    else:
        lo, hi = 0.0, 1.0
    if lo == hi:
        lo, hi = lo - 0.5, hi + 0.5
    if isinstance(bins, str):
        bins = numpy.histogram_bin_edges(x, bins, (lo, hi)).size - 1
    elif isinstance(bins, bool) or not isinstance(bins, (int, numpy.integer)):
        raise TypeError("bins takes a number of bins or one of numpy's names ('auto', 'fd', "
                        f"...), not {type(bins).__name__}: the library's bins are evenly spaced")
    counts, width, start = _core.histogram(x, int(bins), min=lo, max=hi)
    return counts.astype(numpy.intp), start + numpy.arange(counts.size) * width


def formula(expression: str, n: int, rate: float = 1.0) -> numpy.ndarray:
    """``n`` samples of an expression of the script language, evaluated for
    each sample k with x = k / rate (the time), n = k and y = 0, exactly as
    !Formula computes them: formula("0.5*sin(2*Pi*440*x)", 8000, 8000). An
    unknown name raises InputError (a ValueError) naming it.

    The expression follows the script language, not Python's or numpy's
    rules: every binary operator is left-associative and unary minus binds
    tighter than ``^``, a division by zero gives 1e30, ``sqrt`` of a
    negative number takes its magnitude, and numbers have no exponent
    ("1e5" raises InputError "Cannot parse e")::

        >>> tondra.formula("-2^2 + 2^3^2", 1)   # (-2)^2 + (2^3)^2
        array([68.])
        >>> tondra.formula("1/0 + sqrt(-4)", 1)
        array([1.e+30])"""
    return _core.formula(expression, int(n), float(rate))


# The spectrogram, as scipy.signal.spectrogram computes it.

def _spectrogram_window(window, segment):
    """The window's values for segments of ``segment`` samples: scipy's
    get_window of "hann" or "tukey" (periodic), or an array of them."""
    if isinstance(window, str):
        window = (window,)
    if isinstance(window, tuple):
        if not window or not isinstance(window[0], str):
            raise ValueError(f"Unknown window {window!r}: 'hann', ('tukey', alpha) or an array")
        kind, params = window[0].lower(), window[1:]
        if kind in ("hann", "hanning", "han") and not params:
            return _core.window("hann", segment, 0.0)
        if kind in ("tukey", "tuk") and len(params) <= 1:
            alpha = float(params[0]) if params else 0.5
            if not math.isfinite(alpha):
                raise ValueError("The Tukey window's alpha takes a finite number")
            return _core.window("tukey", segment, alpha)
        raise ValueError(f"Unknown window {window!r}: 'hann', ('tukey', alpha) or an array")
    values = numpy.asarray(window, dtype=numpy.float64)
    if values.ndim != 1 or values.size != segment:
        raise ValueError(f"The window holds {values.size} values, the segment {segment}")
    return values


def spectrogram(x, rate: float = 1.0, segment: int = 256, overlap: int | None = None,
                window=("tukey", 0.25)):
    segment = operator.index(segment)
    if segment < 4 or segment > 1 << 24 or segment & (segment - 1):
        raise ValueError(f"segment takes a power of two from 4 to 2^24, not {segment}")
    overlap = segment // 8 if overlap is None else operator.index(overlap)
    if not 0 <= overlap < segment:
        raise ValueError(f"overlap takes 0 to segment - 1 = {segment - 1} samples, not {overlap}")
    rate = float(rate)
    if not math.isfinite(rate) or rate <= 0:
        raise ValueError("rate takes a positive finite number of samples per second")
    x = numpy.asarray(x)
    if x.dtype.kind not in "biuf":
        raise TypeError(f"spectrogram takes real numbers, not {x.dtype}")
    if x.ndim != 1:
        raise ValueError(f"x must be one-dimensional, not of shape {x.shape}")
    if x.size < segment:
        raise ValueError(f"x holds {x.size} samples, fewer than one segment of {segment}")
    step = segment - overlap
    power = _core.spectrogram(x, _spectrogram_window(window, segment), step, rate)
    freqs = numpy.fft.rfftfreq(segment, 1 / rate)
    times = numpy.arange(segment / 2, x.shape[-1] - segment / 2 + 1, step) / rate
    return freqs, times, power


spectrogram.__doc__ = _docs.SPECTROGRAM


# The filters, resampling and averaged spectra.

_FILTER_DOC = """

    The design is scipy.signal.butter(order, ..., fs=rate, output='sos'),
    run as its cascade of second-order sections in double; the result has
    x's size and scale (a gain of 1 in the passband). With ``zerophase``
    False it equals scipy.signal.sosfilt(sos, x) (one causal pass from a zero
    state: the phase lags); with ``zerophase`` True scipy.signal.sosfiltfilt(sos,
    x) (forward and backward, odd extension of 3 x the taps at each end,
    steady-state initial conditions: no phase shift, the gain squared), which
    needs more samples than that padding. ``order`` is 1 to 20. Bad values
    raise InputError (a ValueError) naming the parameter."""


def lowpass(x, cutoff: float, rate: float, order: int = 4, zerophase: bool = False) -> numpy.ndarray:
    return _core.lowpass(x, float(cutoff), float(rate), int(order), bool(zerophase))


def highpass(x, cutoff: float, rate: float, order: int = 4, zerophase: bool = False) -> numpy.ndarray:
    return _core.highpass(x, float(cutoff), float(rate), int(order), bool(zerophase))


def bandpass(x, low: float, high: float, rate: float, order: int = 4,
             zerophase: bool = False) -> numpy.ndarray:
    return _core.bandpass(x, float(low), float(high), float(rate), int(order), bool(zerophase))


def bandstop(x, low: float, high: float, rate: float, order: int = 4,
             zerophase: bool = False) -> numpy.ndarray:
    return _core.bandstop(x, float(low), float(high), float(rate), int(order), bool(zerophase))


lowpass.__doc__ = ("A Butterworth low-pass filter of the real samples ``x`` sampled at "
                   "``rate`` per second, -3 dB at ``cutoff`` Hz (0 < cutoff < rate / 2)."
                   + _FILTER_DOC)
highpass.__doc__ = ("A Butterworth high-pass filter of the real samples ``x`` sampled at "
                    "``rate`` per second, -3 dB at ``cutoff`` Hz (0 < cutoff < rate / 2)."
                    + _FILTER_DOC)
bandpass.__doc__ = ("A Butterworth band-pass filter of the real samples ``x`` sampled at "
                    "``rate`` per second, passing ``low`` .. ``high`` Hz (-3 dB at both, "
                    "0 < low < high < rate / 2); order N gives 2N poles." + _FILTER_DOC)
bandstop.__doc__ = ("A Butterworth band-stop filter of the real samples ``x`` sampled at "
                    "``rate`` per second, stopping ``low`` .. ``high`` Hz (-3 dB at both, "
                    "0 < low < high < rate / 2); order N gives 2N poles." + _FILTER_DOC)



def welch(x, rate: float = 1.0, segment: int = 256):
    """The averaged power spectral density of the real samples ``x`` sampled
    at ``rate`` per second, by Welch's method, as ``(freqs, psd)``: equal to
    scipy.signal.welch(x, fs=rate, nperseg=segment) with its defaults
    (periodic Hann segments of ``segment`` samples, a power of two, half
    overlapping, each with its mean removed; the mean of their one-sided
    densities). ``psd`` holds segment // 2 + 1 bins in units of x squared
    per Hz (|X_k|^2 / (rate sum w^2), doubled but at 0 Hz and the Nyquist
    frequency); ``freqs`` k rate / segment Hz. No phase is kept. A segment
    longer than x raises InputError (a ValueError)."""
    psd, spacing, _ = _core.welch(x, float(rate), int(segment))
    return numpy.arange(psd.size) * spacing, psd



def resample(x, rate: float, new_rate: float) -> numpy.ndarray:
    """The real samples ``x`` taken at ``rate`` per second resampled to
    ``new_rate``: round(len(x) new_rate / rate) samples, band-limited so that
    nothing above the lower Nyquist frequency aliases, at the same scale (a
    tone keeps its amplitude), by libsoxr at its very-high quality over the
    whole signal at once: the linear-phase filter keeps the samples aligned
    (sample k stays at time k / new_rate). What scipy.signal.resample_poly
    does with its own filter; the result differs from it by the filters'
    designs, not by where the samples lie. The rate changes by a factor of at
    most 65536; bad rates raise InputError (a ValueError)."""
    return _core.resample(x, float(rate), float(new_rate))


# The library functions as methods of Session.

def _library_method(name, description, params):
    def method(self, *args, **kwargs):
        self.call(name, *args, **kwargs)

    lines = [_docs.FUNCTIONS.get(name, description or f"The library function {name}."), "",
             "Parameters (left out or None: the default shown; KEEP: the value of the last "
             "use):"]
    lines += [f"    {p}: {kind} = {default!r}" for p, kind, default in params]
    method.__name__ = method.__qualname__ = name
    method.__doc__ = "\n".join(lines)
    method.__signature__ = inspect.Signature(
        [inspect.Parameter("self", inspect.Parameter.POSITIONAL_ONLY)] +
        [inspect.Parameter(p, inspect.Parameter.POSITIONAL_OR_KEYWORD, default=default)
         for p, _, default in params])
    return method


# One method per library function, as the function registry lists them.
for _name, _description, _params in _core.Session.catalogue():
    setattr(Session, _name, _library_method(_name, _description, _params))
del _name, _description, _params
