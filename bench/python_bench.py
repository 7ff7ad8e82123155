#!/usr/bin/python3
"""The Python module's costs against C++ in the same process:
session.FFT("s") on 2^20 samples against Block::FFT (each copying the same
input into the signal first), and handing a 10^7-sample array in
(signals[...] = array) and out (.samples, a view; numpy.array(.samples), a
copy) against memcpy into a fresh and into a warm array. Medians of
interleaved rounds; run with the built package and the reference module on
PYTHONPATH (./dev bench does)."""
import statistics
import time

import numpy

import tondra
import tondra_bench_reference as reference

ROUNDS = 15


def timed(action, iterations):
    seconds = []
    for _ in range(iterations):
        start = time.perf_counter()
        action()
        seconds.append(time.perf_counter() - start)
    return seconds


def fft():
    n = 1 << 20
    x = numpy.random.default_rng(1).uniform(-1, 1, n)
    session = tondra.Session()
    session.signals["s"] = x
    view = session.signals["s"].samples

    def transform():
        view[:] = x
        session.FFT("s")

    python, cpp = [], []
    transform()
    reference.block_fft(x, 1)
    for _ in range(ROUNDS):
        python += timed(transform, 3)
        cpp += reference.block_fft(x, 3)
    ours, theirs = statistics.median(python), statistics.median(cpp)
    print(f"session.FFT 2^20 (copy in + transform): {ours * 1e3:.3f} ms, Block::FFT "
          f"{theirs * 1e3:.3f} ms, ratio {ours / theirs:.3f}")


def arrays():
    n = 10 ** 7
    x = numpy.random.default_rng(2).uniform(-1, 1, n)
    session = tondra.Session()

    def hand_in():
        session.signals["s"] = x

    samples_in, fresh, warm, view, copy = [], [], [], [], []
    for _ in range(ROUNDS):
        samples_in += timed(hand_in, 1)
        fresh += reference.memcpy(x, 1, True)
        warm += reference.memcpy(x, 1, False)
        view += timed(lambda: session.signals["s"].samples, 1)
        copy += timed(lambda: numpy.array(session.signals["s"].samples), 1)
    m = {name: statistics.median(v) for name, v in
         dict(samples_in=samples_in, fresh=fresh, warm=warm, view=view, copy=copy).items()}
    print(f"10^7 samples in: {m['samples_in'] * 1e3:.2f} ms, memcpy into a fresh array "
          f"{m['fresh'] * 1e3:.2f} ms, ratio {m['samples_in'] / m['fresh']:.3f}")
    print(f"10^7 samples out as a view: {m['view'] * 1e6:.1f} us "
          f"({m['view'] / m['warm']:.5f} of a warm memcpy of {m['warm'] * 1e3:.2f} ms)")
    print(f"10^7 samples out as a copy: {m['copy'] * 1e3:.2f} ms, memcpy into a fresh array "
          f"{m['fresh'] * 1e3:.2f} ms, ratio {m['copy'] / m['fresh']:.3f}")


if __name__ == "__main__":
    fft()
    arrays()
