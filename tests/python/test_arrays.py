"""The array functions against numpy and scipy computed the same way, with
the documented differences; inputs of any real dtype and layout, never
changed; one private session per thread."""
import doctest
import math
import threading

import numpy
import pytest
import scipy.signal

import tondra

RNG = numpy.random.default_rng(23)
X = RNG.uniform(-1, 1, 256)


def scaled_rfft(x):
    return numpy.fft.rfft(x) * 2 / numpy.sqrt(x.size)


def close(a, b):
    return numpy.allclose(a, b, rtol=0, atol=1e-12 * max(1.0, numpy.abs(b).max()))


def test_fft_split_layout_and_complex_bins():
    split = tondra.fft(X)
    bins = tondra.to_complex(split)
    assert split.dtype == numpy.float64 and split.size == X.size
    assert close(bins, scaled_rfft(X))
    h = X.size // 2
    assert close(split[:h], scaled_rfft(X)[:h].real) and close(split[h], scaled_rfft(X)[h].real)
    assert close(split[h + 1:], scaled_rfft(X)[1:h].imag)
    assert close(tondra.ifft(split), X) and close(tondra.ifft(bins), X)


def test_power_spectrum_like_a_periodogram():
    rate = 8000
    f, p = tondra.spdens(X, rate=rate)
    expected = 4 * numpy.abs(numpy.fft.rfft(X)) ** 2 / X.size
    expected[0] += expected[-1]  # the Nyquist bin shares bin 0's place
    assert close(f, numpy.fft.rfftfreq(X.size, 1 / rate)[:-1])
    assert close(p, expected[:-1])
    f_db, p_db = tondra.power_spectrum(X, rate=rate, db=True)
    assert close(p_db, 10 * numpy.log10(expected[:-1]))
    x = numpy.zeros(8)
    x[::2] = 1  # power in bin 0 and the Nyquist bin only
    _, p_db = tondra.spdens(x, db=True)
    assert p_db[0] == pytest.approx(10 * math.log10(16.0)) and list(p_db[1:]) == [-numpy.inf] * 3
    # The spectral window: a Hann window on the signal, apart from bins 0, 1 and N/2-1.
    _, windowed = tondra.spdens(X, rate=rate, hamming=True)
    hann = X * scipy.signal.get_window("hann", X.size)
    reference = 4 * numpy.abs(numpy.fft.rfft(hann)) ** 2 / X.size
    assert close(windowed[2:-1], reference[2:-2])


@pytest.mark.parametrize("taps", [1, 3, 65, 300])
def test_convolve_against_numpy_same(taps):
    kernel = RNG.uniform(-1, 1, taps)
    got = tondra.convolve(X, kernel)
    if taps % 2:
        assert close(got, numpy.convolve(X, kernel, "same"))
    else:  # an even kernel sits one sample later than numpy's "same"
        full = numpy.convolve(X, kernel)
        assert close(got, full[taps // 2:taps // 2 + X.size])


def test_histogram_edges_and_counts():
    counts, edges = tondra.histogram([0, 1, 2, 3, 4], bins=5)
    assert list(counts) == [1] * 5 and list(edges) == [0, 1, 2, 3, 4]
    counts, edges = tondra.histogram(X, bins=11, range=(-1, 1))
    width = 2 / 10
    assert close(edges, -1 + width * numpy.arange(11))
    expected = numpy.clip(numpy.floor((X + 1) / width), 0, 10)
    assert list(counts) == list(numpy.bincount(expected.astype(int), minlength=11))
    assert counts.sum() == X.size


# x, bins, range: counts as numpy.histogram gives them where the two layouts
# agree (no value at or above the last edge), and numpy's range rules.
LIKE_NUMPY = [
    ([], 4, None),  # an empty input has the range (0, 1)
    ([5, 5, 5], 3, None),  # equal bounds are widened by 0.5
    ([5, 5, 5], 3, (5, 5)),
    ([0.5, numpy.nan, 1.5, numpy.nan], 3, (0, 3)),  # NaN is left out of a given range
    (numpy.arange(12).reshape(3, 4), 4, (0, 16)),  # flattened
]


@pytest.mark.parametrize("x,bins,range_", LIKE_NUMPY)
def test_histogram_follows_numpys_rules(x, bins, range_):
    counts, edges = tondra.histogram(x, bins, range_)
    theirs, their_edges = numpy.histogram(x, bins - 1, range_)
    # numpy's bins - 1 bins have tondra's edges, tondra's last bin starts at numpy's last edge
    assert counts.dtype == theirs.dtype and list(counts[:-1]) == list(theirs)
    assert close(edges, their_edges)


@pytest.mark.parametrize("name", ["auto", "fd", "doane", "scott", "stone", "rice", "sturges",
                                  "sqrt"])
def test_histogram_takes_numpys_bin_names(name):
    counts, _ = tondra.histogram(X, name)
    assert counts.size == numpy.histogram_bin_edges(X, name).size - 1
    assert counts.sum() == X.size


def test_formula_is_the_script_formula():
    got = tondra.formula("0.5*sin(2*Pi*440*x) + n", 1000, rate=8000)
    session = tondra.Session()
    session.run("!create(s; 1000; 1/8000)\n!Formula(s; 0.5*sin(2*Pi*440*x) + n)", check=True)
    assert got.tobytes() == session.signals["s"].samples.tobytes()
    with pytest.raises(ValueError, match="^pi is not defined$"):
        tondra.formula("pi", 3)


INPUTS = [
    numpy.arange(8, dtype=numpy.int16),
    numpy.arange(16.0)[::2],
    numpy.arange(8, dtype=numpy.float32),
    numpy.broadcast_to(1.5, (8,)),
    [0, 1, 2, 3, 4, 5, 6, 7],
    numpy.arange(8) > 3,
]


@pytest.mark.parametrize("x", INPUTS, ids=lambda x: type(x).__name__ + str(getattr(x, "dtype", "")))
def test_any_real_input_is_taken_and_left_alone(x):
    before = numpy.array(x, dtype=numpy.float64)
    assert tondra.fft(x).tobytes() == tondra.fft(before).tobytes()
    assert tondra.convolve(x, [0.5, 0.5, 0.5]).tobytes() == tondra.convolve(
        before, [0.5, 0.5, 0.5]).tobytes()
    assert numpy.array_equal(numpy.asarray(x, dtype=numpy.float64), before)


# Every real dtype numpy has, in both byte orders where it has two.
DTYPES = [order + kind for kind in ("f2", "f4", "f8", "i2", "i4", "i8", "u2", "u4", "u8")
          for order in "<>"] + ["i1", "u1", "?", "g"]


@pytest.mark.parametrize("dtype", DTYPES)
def test_every_dtype_and_byte_order_is_its_float64_copy(session, dtype):
    values = numpy.array([3, -1, 0, 7, -8, 5, 1, -2, 6, -4, 2, -3, 4, 0, -5, 1] * 2)
    kind = numpy.dtype(dtype).kind
    if kind in "u?":
        values = numpy.abs(values) if kind == "u" else values > 0
    # contiguous, and strided (converted in pieces)
    for x in (values.astype(dtype), values.astype(dtype)[::2]):
        native = x.astype(numpy.float64)
        assert tondra.fft(x).tobytes() == tondra.fft(native).tobytes()
        session.signals["a"] = x
        assert session.signals["a"].samples.tobytes() == native.tobytes()


@pytest.mark.parametrize("function", [tondra.fft, tondra.histogram, tondra.formula])
def test_docstring_examples(function):
    finder = doctest.DocTestFinder(recurse=False)
    runner = doctest.DocTestRunner()
    for test in finder.find(function, globs={"tondra": tondra, "numpy": numpy}):
        runner.run(test)
    assert runner.summarize(verbose=False).failed == 0


# call, exception class, message
BAD = [
    (lambda: tondra.fft(numpy.zeros(1000)), tondra.InputError, "^Signal size is not 2\\^M 1000$"),
    (lambda: tondra.fft(numpy.zeros((4, 4))), ValueError, "one-dimensional"),
    (lambda: tondra.fft(numpy.zeros(8, dtype=complex)), TypeError, "real numbers"),
    (lambda: tondra.fft(["a", "b"]), TypeError, "real numbers"),
    (lambda: tondra.spdens(numpy.zeros(8), rate=0), ValueError, "rate"),
    (lambda: tondra.histogram(X, bins=0), ValueError, "bins"),
    (lambda: tondra.histogram(X, bins=2.5), TypeError, "bins"),
    (lambda: tondra.histogram(X, bins=[0, 1, 2]), TypeError, "evenly spaced"),
    (lambda: tondra.histogram(X, range=(1, -1)), ValueError, "min <= max"),
    (lambda: tondra.histogram(X, range=(0, numpy.inf)), ValueError, "finite"),
    (lambda: tondra.histogram([1, numpy.nan]), ValueError, "not finite"),
    (lambda: tondra.formula("1", -1), ValueError, "n takes"),
    (lambda: tondra.formula("1\0", 3), ValueError, "zero byte"),
]


@pytest.mark.parametrize("call,error,message", BAD)
def test_bad_input(call, error, message):
    with pytest.raises(error, match=message):
        call()


def test_threads_have_private_sessions():
    expected = tondra.convolve(X, numpy.ones(31))
    results = []

    def work():
        results.append(all(tondra.convolve(X, numpy.ones(31)).tobytes() == expected.tobytes()
                           for _ in range(50)))

    threads = [threading.Thread(target=work) for _ in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert results == [True] * 4
