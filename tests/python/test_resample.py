"""tondra.resample: the new size, a full-scale tone at 0.4 x the lower rate
there and back with an SNR of at least 130 dB away from the edges, white
noise above the new Nyquist frequency gone (below -130 dB of the passband)
after resampling down, and the refusals."""
import math

import numpy
import pytest

import tondra

RNG = numpy.random.default_rng(48)


@pytest.mark.parametrize("rate,other", [(44100, 48000), (48000, 44100), (8000, 44100),
                                        (44100, 22050)])
def test_a_tone_there_and_back(rate, other):
    n = 2 * rate
    t = numpy.arange(n) / rate
    x = numpy.sin(2 * numpy.pi * 0.4 * min(rate, other) * t + 0.3)
    there = tondra.resample(x, rate, other)
    assert there.size == math.floor(n * other / rate + 0.5)
    back = tondra.resample(there, other, rate)
    assert back.size == n
    inner = slice(n // 10, n - n // 10)
    error = back[inner] - x[inner]
    assert 10 * numpy.log10(numpy.mean(x[inner] ** 2) / numpy.mean(error ** 2)) >= 130


@pytest.mark.parametrize("rate,new_rate", [(44100, 8000), (48000, 44100)])
def test_noise_above_the_new_nyquist_does_not_alias(rate, new_rate):
    noise = RNG.standard_normal(5 * rate)
    spectrum = numpy.fft.rfft(noise)
    above = spectrum.copy()
    above[numpy.fft.rfftfreq(noise.size, 1 / rate) < new_rate / 2] = 0
    inner = slice(new_rate // 4, -new_rate // 4)
    passband = tondra.resample(noise, rate, new_rate)[inner]
    alias = tondra.resample(numpy.fft.irfft(above, noise.size), rate, new_rate)[inner]
    assert 10 * numpy.log10(numpy.mean(alias ** 2) / numpy.mean(passband ** 2)) <= -130


def test_sizes_and_refusals():
    x = RNG.standard_normal(1001).astype(numpy.float32)
    before = x.copy()
    assert tondra.resample(x, 8000, 44100).size == 5518  # 5517.5 rounds up
    assert numpy.array_equal(x, before)
    assert tondra.resample(x[:0], 8000, 16000).size == 0
    with pytest.raises(tondra.InputError, match="rate must lie above 0, not -5"):
        tondra.resample(x, 8000, -5)
    with pytest.raises(tondra.InputError, match="by more than a factor of 65536"):
        tondra.resample(x, 1, 1e300)
    with pytest.raises(ValueError, match="rate"):
        tondra.resample(x, 0, 8000)


def test_session_method_keeps_start_and_unit():
    x = RNG.standard_normal(4410)
    with tondra.Session() as s:
        signal = s.signals.set("x", x, rate=44100, start=1.5, unit="s")
        s.Resample("x", 48000)
        assert (signal.size, signal.start, signal.unit) == (4800, 1.5, "s")
        assert signal.interval == 1 / 48000
        assert numpy.array_equal(signal.samples, tondra.resample(x, 44100, 48000))
