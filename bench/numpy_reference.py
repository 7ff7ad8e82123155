#!/usr/bin/python3
"""Reference timings and results from numpy for the signal benchmarks.

    numpy_reference.py fft                 median times of rfft / irfft
    numpy_reference.py convolve            median times of convolve 'same' and of
                                           scipy.signal.oaconvolve 'same'
    numpy_reference.py histogram           median time of histogram, 100 bins
    numpy_reference.py formula             median times of a tone, y*2+1 and decibels
    numpy_reference.py filter              median times of scipy.signal.sosfilt and
                                           sosfiltfilt, butter(8, 1000, fs=44100), and
                                           of welch, nperseg=4096, on one core
    numpy_reference.py wave FILE           median time of scipy.io.wavfile.read(FILE)
                                           and astype(float64), in a warm process
    numpy_reference.py rfft IN OUT BACK    rfft(IN) in the split layout into OUT,
                                           irfft of it into BACK

IN and OUT are raw little-endian doubles: a real signal and its transform in
the split layout (real parts of bins 0 .. H-1, the Nyquist bin, imaginary
parts of bins 1 .. H-1), scaled by 2 / sqrt(N). Times are printed as
"name size seconds", one per line.
"""
import sys
import timeit

import numpy as np


def median_time(fn, repeat=7):
    number = 1
    while timeit.timeit(fn, number=number) < 0.05:
        number *= 2
    times = timeit.repeat(fn, number=number, repeat=repeat)
    return float(np.median(times)) / number


def fft_times():
    rng = np.random.default_rng(1)
    for n in (1 << 10, 1 << 11, 1 << 12, 1 << 16, 1 << 18, 1 << 20, 1 << 22, 1 << 24):
        x = rng.uniform(-1, 1, n)
        spectrum = np.fft.rfft(x)
        print("rfft", n, median_time(lambda: np.fft.rfft(x)))
        print("irfft", n, median_time(lambda: np.fft.irfft(spectrum, n)))


def convolve_times():
    from scipy import signal

    rng = np.random.default_rng(2)
    x = rng.uniform(-1, 1, 1000000)
    for k in (101, 1001, 10001):
        kernel = rng.uniform(-1, 1, k)
        if k <= 1001:
            print("convolve", k, median_time(lambda: np.convolve(x, kernel, "same"), repeat=5))
        print("oaconvolve", k,
              median_time(lambda: signal.oaconvolve(x, kernel, "same"), repeat=5))


def histogram_times():
    rng = np.random.default_rng(3)
    x = rng.uniform(-1, 1, 10000000)
    print("histogram", x.size, median_time(lambda: np.histogram(x, bins=100), repeat=5))


def formula_times():
    # The tone includes making the abscissa, as Formula makes x per sample.
    for n in (10**6, 10**7):
        def tone():
            x = 0.0 + np.arange(n) * (1.0 / 44100)
            return 0.5 * np.sin(2 * np.pi * 440 * x)
        y = np.random.default_rng(4).uniform(-1, 1, n)
        print("tone", n, median_time(tone, repeat=5))
        print("affine", n, median_time(lambda: y * 2 + 1, repeat=5))
        print("decibel", n, median_time(lambda: 20 * np.log10(np.abs(y) + 1e-12), repeat=5))


def pin_to_one_core():
    import os

    os.sched_setaffinity(0, {min(os.sched_getaffinity(0))})


def filter_times():
    from scipy import signal

    pin_to_one_core()
    x = np.random.default_rng(8).standard_normal(10**7)
    sos = signal.butter(8, 1000, fs=44100, output="sos")
    print("sosfilt", x.size, median_time(lambda: signal.sosfilt(sos, x), repeat=5))
    print("sosfiltfilt", x.size, median_time(lambda: signal.sosfiltfilt(sos, x), repeat=5))
    print("welch", x.size, median_time(lambda: signal.welch(x, 44100, nperseg=4096), repeat=5))


def wave_time(path):
    from scipy.io import wavfile

    def read():
        return wavfile.read(path)[1].astype(np.float64)

    samples = read()
    print("wavfile", samples.size, median_time(read, repeat=5))


def rfft_layout(in_path, out_path, back_path):
    x = np.fromfile(in_path, dtype="<f8")
    n = x.size
    h = n // 2
    spectrum = np.fft.rfft(x)
    scaled = spectrum * (2 / np.sqrt(n))
    np.concatenate([scaled.real[:h], [scaled.real[h]], scaled.imag[1:h]]).astype("<f8").tofile(
        out_path)
    np.fft.irfft(spectrum, n).astype("<f8").tofile(back_path)


def main():
    command = sys.argv[1]
    if command == "fft":
        fft_times()
    elif command == "convolve":
        convolve_times()
    elif command == "histogram":
        histogram_times()
    elif command == "formula":
        formula_times()
    elif command == "filter":
        filter_times()
    elif command == "wave":
        wave_time(sys.argv[2])
    elif command == "rfft":
        rfft_layout(sys.argv[2], sys.argv[3], sys.argv[4])
    else:
        sys.exit("unknown command " + command)


if __name__ == "__main__":
    main()
