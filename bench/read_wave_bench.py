#!/usr/bin/python3
"""tondra.read_wave(path) of every channel of a long 16-bit stereo wave file
(one hour at 44.1 kHz by default: a 2.5 GB result) against soundfile.read
of the same file into float64 (always_2d), in the same process, taking
turns: the time of each read and its page faults, medians and minima, and
the ratio. The file is made in a temporary folder and read once before the
rounds, so that both read it from the page cache.

    read_wave_bench.py [SECONDS] [ROUNDS]

Run with the built package on PYTHONPATH (./dev bench does)."""
import os
import resource
import statistics
import sys
import tempfile
import time

import numpy
import soundfile

import tondra

RATE = 44100


def make_file(path, seconds):
    rng = numpy.random.default_rng(5)
    with soundfile.SoundFile(path, "w", RATE, 2, "PCM_16") as f:
        for _ in range(0, seconds, 60):
            f.write(rng.integers(-32768, 32768, (RATE * 60, 2), dtype=numpy.int16))


def timed(read):
    faults = resource.getrusage(resource.RUSAGE_SELF).ru_minflt
    start = time.perf_counter()
    samples = read()
    seconds = time.perf_counter() - start
    faults = resource.getrusage(resource.RUSAGE_SELF).ru_minflt - faults
    frames = samples.shape[0]
    del samples
    return seconds, faults, frames


def main(seconds="3600", rounds="3"):
    seconds, rounds = int(seconds), int(rounds)
    reads = {"tondra.read_wave": lambda: tondra.read_wave(path)[0],
             "soundfile.read": lambda: soundfile.read(path, always_2d=True)[0]}
    results = {name: [] for name in reads}
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "long.wav")
        make_file(path, seconds)
        print(f"{seconds} s of 16-bit stereo at {RATE} Hz ({os.path.getsize(path) / 1e6:.0f} MB), "
              f"{rounds} rounds, {os.cpu_count()} processors")
        for read in reads.values():  # the page cache, and each side's first use
            timed(read)
        for _ in range(rounds):
            for name, read in reads.items():
                results[name].append(timed(read))
    frames = {r[2] for rs in results.values() for r in rs}
    assert len(frames) == 1, f"the two reads give different frame counts: {frames}"
    for name, rs in results.items():
        times = [r[0] for r in rs]
        print(f"{name:18} median {statistics.median(times):.3f} s, min {min(times):.3f} s, "
              f"{statistics.median(r[1] for r in rs):.0f} page faults a read")
    ours, theirs = ([r[0] for r in results[name]] for name in reads)
    print(f"ratio tondra / soundfile: {statistics.median(ours) / statistics.median(theirs):.2f} "
          f"(median), {min(ours) / min(theirs):.2f} (min)")


if __name__ == "__main__":
    main(*sys.argv[1:])
