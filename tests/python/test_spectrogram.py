"""tondra.spectrogram against scipy.signal.spectrogram itself: the same
frequencies, times and densities for segments of 64 to 8192 samples, each
overlap and window kind, and clear refusals of what it cannot take."""
import numpy
import pytest

import tondra

signal = pytest.importorskip("scipy.signal")

RATE = 8000.0
RNG = numpy.random.default_rng(11)
# Noise, a tone and an offset: every bin has power and the mean matters.
N = 40000
X = RNG.standard_normal(N) + 3 * numpy.sin(2 * numpy.pi * 1234.5 * numpy.arange(N) / RATE) + 5

CASES = [
    # segment, overlap, window
    (64, None, None),
    (64, 63, "hann"),
    (256, None, None),
    (256, 0, ("tukey", 0.5)),
    (512, 256, "hann"),
    (1024, 1000, None),
    (2048, None, ("tukey", 1.0)),
    (4096, 2048, "hann"),
    (8192, None, None),
    (8192, 7000, "hann"),
    (128, 17, "WINDOW_ARRAY"),
]


@pytest.mark.parametrize("segment,overlap,window", CASES)
def test_as_scipy(segment, overlap, window):
    if window == "WINDOW_ARRAY":
        window = RNG.uniform(0, 1, segment)
    ours_kw = {} if window is None else {"window": window}
    theirs_kw = {} if window is None else {"window": window}
    f, t, p = tondra.spectrogram(X, RATE, segment=segment, overlap=overlap, **ours_kw)
    ef, et, ep = signal.spectrogram(X, RATE, nperseg=segment, noverlap=overlap, **theirs_kw)
    assert f.shape == ef.shape and t.shape == et.shape and p.shape == ep.shape
    assert numpy.array_equal(f, ef) and numpy.array_equal(t, et)
    assert p.dtype == numpy.float64
    assert numpy.max(numpy.abs(p - ep)) <= 1e-12 * numpy.max(ep)


def test_defaults_and_input_kinds():
    # scipy computes integers in single precision; the reference takes them
    # as float64, as tondra does.
    ints = (X * 100).astype(numpy.int16)
    _, _, p = tondra.spectrogram(ints[::3], RATE)
    _, _, ep = signal.spectrogram(ints[::3].astype(numpy.float64), RATE)
    assert numpy.max(numpy.abs(p - ep)) <= 1e-12 * numpy.max(ep)
    before = X.copy()
    tondra.spectrogram(X, RATE)
    assert numpy.array_equal(X, before)


BAD = [
    (dict(segment=100), ValueError, "power of two"),
    (dict(segment=2), ValueError, "power of two"),
    (dict(overlap=256), ValueError, "overlap"),
    (dict(overlap=-1), ValueError, "overlap"),
    (dict(rate=0), ValueError, "rate"),
    (dict(window="boxcar"), ValueError, "Unknown window"),
    (dict(window=numpy.ones(100)), ValueError, "window holds 100"),
    (dict(x=numpy.zeros(100)), ValueError, "fewer than one segment"),
    (dict(x=numpy.zeros((2, 1000))), ValueError, "one-dimensional"),
    (dict(x=numpy.zeros(1000, dtype=complex)), TypeError, "real numbers"),
    (dict(segment=256.0), TypeError, ""),
]


@pytest.mark.parametrize("kwargs,error,message", BAD)
def test_refusals(kwargs, error, message):
    args = dict(x=X, rate=RATE) | kwargs
    with pytest.raises(error, match=message):
        tondra.spectrogram(**args)
