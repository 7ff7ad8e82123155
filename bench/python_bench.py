#!/usr/bin/python3
"""The Python module's costs against C++ and numpy in the same process: the
per-call cost of tondra.fft on 2 samples against numpy.fft.rfft;
session.FFT("s") on 2^20 samples against Block::FFT (each copying the same
input into the signal first), and handing a 10^7-sample array in
(signals[...] = array) and out (.samples, a view; numpy.array(.samples), a
copy) against memcpy into a fresh and into a warm array. The two sides take
turns in rounds of a few calls on their own data (call by call, each would
find its data evicted by the other); medians and minima (the least
disturbed call, on a loaded machine the steadier figure) of each. Run with the built package and the reference module on
PYTHONPATH (./dev bench does)."""
import statistics
import time

import numpy

import tondra
import tondra_bench_reference as reference

ROUNDS = 9
CALLS = 5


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
        python += timed(transform, CALLS)
        cpp += reference.block_fft(x, CALLS)
    report("session.FFT 2^20 (copy in + transform)", python, "Block::FFT", cpp)


def call_overhead():
    x = numpy.array([1.0, 2.0])
    calls = 20000
    ours, theirs = [], []
    for _ in range(ROUNDS):
        ours += [t / calls for t in timed(lambda: [tondra.fft(x) for _ in range(calls)], 1)]
        theirs += [t / calls for t in timed(lambda: [numpy.fft.rfft(x) for _ in range(calls)], 1)]
    report("tondra.fft of 2 samples, per call", ours, "numpy.fft.rfft", theirs, 1e6, "us")


def report(ours_name, ours, theirs_name, theirs, unit=1e3, suffix="ms"):
    for how, pick in (("median", statistics.median), ("min", min)):
        a, b = pick(ours), pick(theirs)
        print(f"{ours_name}: {a * unit:.3f} {suffix}, {theirs_name} {b * unit:.3f} {suffix}, "
              f"ratio {a / b:.3f} ({how})")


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
    report("10^7 samples in", samples_in, "memcpy into a fresh array", fresh)
    report("10^7 samples out as a view", view, "a warm memcpy", warm)
    report("10^7 samples out as a copy", copy, "memcpy into a fresh array", fresh)


if __name__ == "__main__":
    call_overhead()
    fft()
    arrays()
