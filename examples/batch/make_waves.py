#!/usr/bin/env python3
"""Writes COUNT test recordings for the batch examples: 16-bit mono wave
files of SECONDS at 16 kHz, each a tone of its own frequency with a little
noise, named tone000.wav, tone001.wav, ...

    make_waves.py FOLDER [COUNT] [SECONDS]      (defaults: 50 files of 0.1 s)
"""
import pathlib
import sys

import numpy

import tondra

RATE = 16000


def main(folder, count="50", seconds="0.1"):
    folder = pathlib.Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    rng = numpy.random.default_rng(18)
    t = numpy.arange(int(float(seconds) * RATE)) / RATE
    for k in range(int(count)):
        tone = numpy.sin(2 * numpy.pi * (200 + 37 * k) * t) + 0.05 * rng.standard_normal(t.size)
        tondra.write_wave(folder / f"tone{k:03d}.wav", tone, RATE)


if __name__ == "__main__":
    main(*sys.argv[1:])
