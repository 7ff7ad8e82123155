"""The Butterworth filters against scipy.signal: butter(..., output='sos')
run by sosfilt and sosfiltfilt, for every type, orders 1 to 12, both
zerophase settings, from just above the padding zero phase needs to 10^6
samples; within 1e-10 of the largest sample."""
import numpy
import pytest
import scipy.signal

import tondra

RATE = 8000.0
RNG = numpy.random.default_rng(34)
# btype: (tondra function, edge frequencies)
TYPES = {
    "lowpass": (tondra.lowpass, (1000.0,)),
    "highpass": (tondra.highpass, (150.0,)),
    "bandpass": (tondra.bandpass, (300.0, 3400.0)),
    "bandstop": (tondra.bandstop, (45.0, 700.0)),
}


def reference(btype, edges, order, zerophase, x, rate=RATE):
    sos = scipy.signal.butter(order, edges if len(edges) > 1 else edges[0], btype, fs=rate,
                              output="sos")
    return scipy.signal.sosfiltfilt(sos, x) if zerophase else scipy.signal.sosfilt(sos, x)


def padding(btype, order):
    """sosfiltfilt's default padlen: 3 x the cascade's taps."""
    sections = order if btype.startswith("band") else (order + 1) // 2
    first_order = 1 if order % 2 and not btype.startswith("band") else 0
    return 3 * (2 * sections + 1 - first_order)


def assert_close(got, expected):
    assert got.shape == expected.shape
    assert numpy.abs(got - expected).max() <= 1e-10 * numpy.abs(expected).max()


@pytest.mark.parametrize("zerophase", [False, True])
@pytest.mark.parametrize("order", range(1, 13))
@pytest.mark.parametrize("btype", sorted(TYPES))
def test_against_scipy(btype, order, zerophase):
    function, edges = TYPES[btype]
    for n in (padding(btype, order) + 1, 3000):
        x = RNG.standard_normal(n)
        assert_close(function(x, *edges, RATE, order=order, zerophase=zerophase),
                     reference(btype, edges, order, zerophase, x))


@pytest.mark.parametrize("btype,order,zerophase",
                         [("lowpass", 8, True), ("bandstop", 12, False), ("highpass", 3, True)])
def test_a_long_recording(btype, order, zerophase):
    # A tone and noise at 44.1 kHz: 10^6 samples.
    function, edges = TYPES[btype]
    t = numpy.arange(10**6) / 44100
    x = 0.5 * numpy.sin(2 * numpy.pi * 440 * t) + 0.01 * RNG.standard_normal(t.size)
    assert_close(function(x, *edges, 44100, order=order, zerophase=zerophase),
                 reference(btype, edges, order, zerophase, x, rate=44100))


def test_padding_limit_and_refusals():
    x = RNG.standard_normal(100)
    edge = padding("lowpass", 12)
    with pytest.raises(tondra.InputError, match=f"needs more than {edge} samples, not {edge}"):
        tondra.lowpass(x[:edge], 1000, RATE, order=12, zerophase=True)
    with pytest.raises(ValueError):  # scipy refuses the same length
        scipy.signal.sosfiltfilt(scipy.signal.butter(12, 1000, fs=RATE, output="sos"), x[:edge])
    refusals = [
        (lambda: tondra.lowpass(x, 4000, RATE), "cutoff must lie above 0 and below half"),
        (lambda: tondra.highpass(x, 0, RATE), "cutoff must lie above 0"),
        (lambda: tondra.bandpass(x, 500, 400, RATE), "low 500 must lie below high 400"),
        (lambda: tondra.bandstop(x, 100, 4001, RATE), "high must lie above 0"),
        (lambda: tondra.lowpass(x, 100, RATE, order=21), "order takes a whole number from 1 to 20"),
    ]
    for call, message in refusals:
        with pytest.raises(tondra.InputError, match=message):
            call()
    with pytest.raises(ValueError, match="rate"):
        tondra.lowpass(x, 100, 0)


def test_input_of_any_dtype_is_never_changed():
    x = (RNG.standard_normal(400) * 1000).astype(numpy.int32)[::2]
    before = x.copy()
    got = tondra.lowpass(x, 500, RATE, zerophase=True)
    assert numpy.array_equal(x, before)
    assert got.dtype == numpy.float64
    assert_close(got, reference("lowpass", (500.0,), 4, True, x.astype(float)))


def test_session_method_equals_the_array_function():
    x = RNG.standard_normal(2000)
    with tondra.Session() as s:
        s.signals.set("x", x, rate=RATE)
        s.BandPass("x", low=300, high="3400", order=5, zerophase=1)
        assert numpy.array_equal(s.signals["x"].samples,
                                 tondra.bandpass(x, 300, 3400, RATE, order=5, zerophase=True))
