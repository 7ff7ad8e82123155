#pragma once
// Band-limited resampling of a whole signal by libsoxr, the resampler that
// audio editors ship, at its very-high quality with a flat passband
// (soxr_quality_spec(SOXR_VHQ, SOXR_ROLLOFF_NONE)), on one thread: the
// recipe's default rolloff lets the passband droop by up to 0.01 dB, which
// leaves a tone at 0.8 of the Nyquist frequency only 76 dB clean after a
// round trip; flat, it comes back 187 dB clean. The samples are fed in pieces, between which the
// run control is polled; libsoxr gives the same bits however its input is cut, so the result is
// that of one soxr_oneshot call over the whole signal.
//
// Any thread may call this.
#include <cstdint>
#include <string>

class TRunControl;

// The n samples x at rate `from` (per unit of x) resampled to rate `to`
// into y, which receives m samples (zeros beyond what libsoxr gives, which
// is round(n to / from) when m is that). Returns libsoxr's error text, or
// an empty text. A stop throws RunStopped.
std::string ResampleSamples(const double* x, std::int64_t n, double from, double to, double* y,
                            std::int64_t m, TRunControl* control);
