"""tondra.welch and the Welch method against scipy.signal.welch with its
defaults, for segments from 2 to 4096 and signals from one segment to many;
within 1e-12 of scipy in every bin."""
import numpy
import pytest
import scipy.signal

import tondra

RNG = numpy.random.default_rng(12)


@pytest.mark.parametrize("segment,n", [(2, 2), (4, 9), (64, 64), (64, 5000), (256, 511),
                                       (256, 100000), (4096, 4096 * 3 + 17), (4096, 10**6)])
def test_against_scipy(segment, n):
    rate = 44100.0
    t = numpy.arange(n) / rate
    x = RNG.standard_normal(n) + 2.0 + numpy.sin(2 * numpy.pi * 1000 * t)
    freqs, psd = tondra.welch(x, rate, segment)
    expected_freqs, expected = scipy.signal.welch(x, fs=rate, nperseg=segment)
    assert psd.shape == expected.shape == (segment // 2 + 1,)
    assert numpy.allclose(freqs, expected_freqs, rtol=1e-15, atol=0)
    assert (numpy.abs(psd - expected) <= 1e-12 * expected).all()


def test_refusals_and_input_kept():
    x = RNG.standard_normal(100).astype(numpy.float32)
    before = x.copy()
    with pytest.raises(tondra.InputError, match="segment 256 is longer than the source's 100"):
        tondra.welch(x, 8000)
    with pytest.raises(tondra.InputError, match="segment takes a power of two"):
        tondra.welch(x, 8000, 48)
    with pytest.raises(ValueError, match="rate"):
        tondra.welch(x, -1, 16)
    f, p = tondra.welch(x, 8000, 16)
    assert numpy.array_equal(x, before)
    assert numpy.allclose(p, scipy.signal.welch(x.astype(float), 8000, nperseg=16)[1],
                          rtol=1e-12, atol=0)


def test_session_method_makes_its_target():
    x = RNG.standard_normal(3000)
    with tondra.Session() as s:
        s.signals.set("x", x, rate=1000)
        s.Welch("psd", "x", segment=128)
        psd = s.signals["psd"]
        assert (psd.size, psd.unit, psd.domain) == (65, "Hz", "time")
        assert psd.interval == pytest.approx(1000 / 128)
        assert numpy.array_equal(psd.samples, tondra.welch(x, 1000, 128)[1])
