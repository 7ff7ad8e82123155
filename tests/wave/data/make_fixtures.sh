#!/usr/bin/env bash
# Writes the wave fixtures of the wave tests with sox, from raw samples whose
# values the tests know. Run it here to make them again; the files are
# checked in so that the tests do not depend on a sox version's headers.
set -euo pipefail
cd "$(dirname "$0")"
raw=$(mktemp -d)
trap 'rm -rf "$raw"' EXIT

py() { /usr/bin/python3 -c "import struct,sys; sys.stdout.buffer.write($1)"; }

# 8-bit mono: the unsigned bytes 0, 128, 255.
py "bytes([0, 128, 255])" > "$raw/u8m"
sox -t u8 -r 8000 -c 1 "$raw/u8m" u8_mono.wav
# 8-bit stereo: left 10, 128, 250; right 0, 200, 255.
py "bytes([10, 0, 128, 200, 250, 255])" > "$raw/u8s"
sox -t u8 -r 11025 -c 2 "$raw/u8s" u8_stereo.wav
# 16-bit stereo: left 100, 200, -32768; right -100, -200, 32767.
py "struct.pack('<6h', 100, -100, 200, -200, -32768, 32767)" > "$raw/s16s"
sox -t s16 -r 22050 -c 2 "$raw/s16s" s16_stereo.wav
# 24-bit mono (sox writes the extensible format record).
py "b''.join(v.to_bytes(3, 'little', signed=True) for v in
    (0x7fffff, 0x100, 0xff, -1, -0x800000, -0x100, -0x101))" > "$raw/s24m"
sox -t s24 -r 48000 -c 1 "$raw/s24m" s24_mono.wav
# 32-bit integer mono.
py "struct.pack('<5i', 0x7fffffff, 0x10000, 0xffff, -1, -0x80000000)" > "$raw/s32m"
sox -t s32 -r 48000 -c 1 "$raw/s32m" s32_mono.wav
# 32-bit float mono (format tag 3 with a fact chunk).
py "struct.pack('<5f', 0.0, 0.5, -0.5, 1.0, -1.0)" > "$raw/f32m"
sox -t f32 -r 16000 -c 1 "$raw/f32m" f32_mono.wav
# 24-bit stereo: a frame of 6 bytes.
py "bytes(12)" > "$raw/s24s"
sox -t s24 -r 48000 -c 2 "$raw/s24s" s24_stereo.wav
