#!/usr/bin/python3
"""tondra.spectrogram against scipy.signal.spectrogram: 10^7 samples with
scipy's defaults (segments of 256, overlap 32) and with segments of 2048,
tondra on 1 and on 8 threads (scipy runs on one). Each thread count runs in
a process of its own (the pool's size is fixed at its first loop), in which
scipy and tondra take turns call by call; medians and minima (the least
disturbed call, on a loaded machine the steadier figure). The goal is
tondra on 8 threads in at most half of scipy's time; pin the process
(taskset -c 0-7) for figures that mean something. Run with the built
package on PYTHONPATH (./dev bench does)."""
import os
import statistics
import subprocess
import sys
import time

ROUNDS = 7


def measure(threads):
    import numpy
    import scipy.signal

    import tondra

    x = numpy.random.default_rng(1).standard_normal(10**7)
    for segment in (256, 2048):
        times = {"scipy": [], f"tondra {threads} threads": []}
        for _ in range(ROUNDS):
            for name in times:
                start = time.perf_counter()
                if name == "scipy":
                    scipy.signal.spectrogram(x, 44100, nperseg=segment)
                else:
                    tondra.spectrogram(x, 44100, segment=segment)
                times[name].append(time.perf_counter() - start)
        base = statistics.median(times["scipy"])
        for name, seconds in times.items():
            median = statistics.median(seconds)
            print(f"segment {segment:5}  {name:17} median {median * 1e3:8.2f} ms  "
                  f"min {min(seconds) * 1e3:8.2f} ms  {median / base:5.2f} x scipy", flush=True)


def main():
    if len(sys.argv) > 1:
        measure(int(sys.argv[1]))
        return
    print(f"{len(os.sched_getaffinity(0))} CPUs for this process", flush=True)
    for threads in (1, 8):
        subprocess.run([sys.executable, __file__, str(threads)], check=True,
                       env=dict(os.environ, TONDRA_THREADS=str(threads)))


if __name__ == "__main__":
    main()
