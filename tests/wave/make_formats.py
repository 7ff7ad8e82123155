#!/usr/bin/python3
"""Writes, into the folder given, one small audio file per case of the wave
format tests with Python's soundfile, and beside each the values soundfile
reads back from it: NAME.f64 (float64, frame by frame) and NAME.txt
("channels rate frames"). The values are on soundfile's scale (full scale
1.0); the test multiplies them by 32768."""
import os
import sys

import numpy
import soundfile

CASES = [
    # name, container, subtype, endian, channels, rate
    ("wav_pcm24_stereo", "WAV", "PCM_24", "FILE", 2, 44100),
    ("wav_pcm32_3ch", "WAV", "PCM_32", "FILE", 3, 8000),
    ("wav_float_stereo", "WAV", "FLOAT", "FILE", 2, 48000),
    ("wav_double_mono", "WAV", "DOUBLE", "FILE", 1, 22050),
    ("wav_alaw_mono", "WAV", "ALAW", "FILE", 1, 8000),
    ("wav_ulaw_mono", "WAV", "ULAW", "FILE", 1, 8000),
    ("wav_imaadpcm_mono", "WAV", "IMA_ADPCM", "FILE", 1, 8000),
    ("wavex_pcm16_6ch", "WAVEX", "PCM_16", "FILE", 6, 48000),
    ("rifx_pcm16_stereo", "WAV", "PCM_16", "BIG", 2, 16000),
    ("rifx_pcm24_mono", "WAV", "PCM_24", "BIG", 1, 16000),
    ("rf64_pcm16_stereo", "RF64", "PCM_16", "FILE", 2, 44100),
    ("w64_pcm24_mono", "W64", "PCM_24", "FILE", 1, 96000),
    ("aiff_pcm16_stereo", "AIFF", "PCM_16", "FILE", 2, 44100),
    ("aiff_pcm24_mono", "AIFF", "PCM_24", "FILE", 1, 48000),
    ("aiff_float_mono", "AIFF", "FLOAT", "FILE", 1, 48000),
    ("caf_pcm24_stereo", "CAF", "PCM_24", "FILE", 2, 44100),
    ("flac_pcm16_mono", "FLAC", "PCM_16", "FILE", 1, 44100),
    ("flac_pcm24_stereo", "FLAC", "PCM_24", "FILE", 2, 44100),
    ("flac_pcm8_4ch", "FLAC", "PCM_S8", "FILE", 4, 32000),
    ("ogg_vorbis_stereo", "OGG", "VORBIS", "FILE", 2, 44100),
    ("ogg_opus_mono", "OGG", "OPUS", "FILE", 1, 48000),
    ("mp3_stereo", "MP3", "MPEG_LAYER_III", "FILE", 2, 44100),
]

FRAMES = 2000


def signal(channels, rate):
    """A different tone in each channel, with overs in the float files."""
    t = numpy.arange(FRAMES) / rate
    columns = [0.9 * numpy.sin(2 * numpy.pi * (220 + 110 * k) * t + k) for k in range(channels)]
    return numpy.stack(columns, axis=1)


def main(folder):
    for name, container, subtype, endian, channels, rate in CASES:
        if not soundfile.check_format(container, subtype, endian):
            continue
        path = os.path.join(folder, name + "." + container.lower())
        data = signal(channels, rate)
        if subtype in ("FLOAT", "DOUBLE"):
            data[10, 0] = 1.5  # an over, kept as it is
        soundfile.write(path, data, rate, subtype=subtype, endian=endian, format=container)
        back, back_rate = soundfile.read(path, dtype="float64", always_2d=True)
        back.astype("<f8").tofile(os.path.join(folder, name + ".f64"))
        with open(os.path.join(folder, name + ".txt"), "w") as info:
            info.write(f"{path} {back.shape[1]} {back_rate} {back.shape[0]}\n")


if __name__ == "__main__":
    main(sys.argv[1])
