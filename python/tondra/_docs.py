"""What each library function does to its signals, for the docstrings of the
session's methods: what the results hold and at what scale. The first line
of each stands in for the catalogue's one-line description."""

SPLIT = ("A complex spectrum of N samples is kept in the split layout: samples "
         "0 .. N/2-1 are the real parts of bins 0 .. N/2-1, samples N/2+1 .. N-1 "
         "the imaginary parts of bins 1 .. N/2-1, and sample N/2 the real Nyquist "
         "bin (bin 0 and the Nyquist bin of a real signal have no imaginary part); "
         "tondra.to_complex turns it into numpy's N/2+1 complex bins.")

FUNCTIONS = {
    "FFT": "Fourier transform of the target in place.\n\nN (a power of two, at least 2) "
           "real samples become the complex spectrum, scaled by 2/sqrt(N): bin k is "
           "2/sqrt(N) times numpy.fft.rfft's bin k. The interval becomes the bin "
           "spacing 1/(N interval), a unit 'sec' or 's' becomes 'Hz', the domain "
           "'complex'. " + SPLIT,
    "TFF": "Inverse Fourier transform of the target in place: the exact inverse of "
           "FFT (N a power of two), domain 'time', 'Hz' becomes 'sec'. The target is "
           "read in the split layout whatever its domain.",
    "Add": "Adds the source to the target, sample by sample (a shorter source counts "
           "as padded with zeros, a longer one as cut); two complex spectra of one size "
           "add as complex numbers.",
    "Subtract": "Subtracts the source from the target, sample by sample (a shorter "
                "source counts as padded with zeros).",
    "Multiply": "Multiplies the target by the source, sample by sample (a shorter source "
                "counts as padded with zeros); two complex spectra multiply as complex "
                "numbers.",
    "Divide": "Divides the target by the source, sample by sample; a division by 0 "
              "gives 0 (a shorter source counts as padded with zeros).",
    "AddVal": "Adds value to every sample of the target.",
    "MultiplyVal": "Multiplies every sample of the target by value.",
    "Sqrt": "Signed square root of every sample: sign(x) sqrt(|x|).",
    "Link": "Fills every run of exact zeros that has non-zero samples on both sides "
            "by a straight line between them.",
    "Power10": "Every sample x becomes 10^(x/10) (from decibels to power).",
    "Log10": "Every sample x becomes 10 log10(x) (power to decibels); samples at or "
             "below 0 become the decibels of the smallest positive sample.",
    "Biggest": "Each target sample becomes the larger of itself and the source's "
               "sample (the envelope of the two).",
    "Hermith": "Fills runs of zero samples by cubics with flat ends; closed=1 treats "
               "the signal as one period, so runs at both ends are filled as one.",
    "Fill": "Sets samples first .. last of the target to value (last < 0: to the end).",
    "Copy": "Copies source samples first .. last into the target from index dest on.",
    "Center": "Subtracts the mean of the samples from every sample.",
    "Histogram": "Counts source samples first .. last into the bins of the target: for "
                 "n target samples, bin k counts the values from min + k w up to the "
                 "next bin, w = (max - min) / (n - 1), so that the last bin holds max and "
                 "above and the first everything below min; the target's start becomes "
                 "min and its interval w. min = max takes the range's extremes. Counts "
                 "add to what the target holds.",
    "Limit": "Clamps every sample into min .. max.",
    "Abs": "Every sample becomes its magnitude.",
    "Integral": "Running sum: sample k becomes the sum of samples 0 .. k (not scaled "
                "by the interval).",
    "Derivate": "Running difference: sample 0 becomes 0, sample k x[k] - x[k-1] (not "
                "scaled by the interval).",
    "Hamming": "Spectral window of a complex spectrum in place: each bin becomes 0.5 "
               "of itself minus 0.25 of each neighbour (a neighbour outside counts as "
               "0), on the real and the imaginary half: the frequency-domain form of a "
               "Hann window 0.5 - 0.5 cos(2 pi n / N) on the time signal, except at "
               "bins 0, 1 and N/2-1, whose neighbours in the split layout differ.",
    "SXX": "Power spectrum of a complex spectrum in place: sample k < N/2 becomes "
           "re^2 + im^2 of bin k, the second half 0, domain 'power'. After FFT this is "
           "4 |X_k|^2 / N for numpy's X = rfft(x), except that bin 0 adds the Nyquist "
           "bin's power (sample N/2, read as bin 0's imaginary part).",
    "SpDens": "Power spectrum of a time signal in place: FFT, Hamming when hamming is "
              "not 0, SXX, and 10 log10 of each bin when db is not 0. Bins 0 .. N/2-1 "
              "hold 4 |X_k|^2 / N (numpy's X = rfft(x)) at k / (N interval) Hz, bin 0 "
              "with the Nyquist bin's power added; the second half is 0.",
    "ModPhase": "Magnitude and phase (degrees) of the bins 0 .. N/2-1 of the source "
                "spectrum into the signals module and phase, created or resized to N/2 "
                "samples, unit 'Hz'.",
    "DeModPhase": "The reverse of ModPhase: the target becomes the complex spectrum of "
                  "the magnitudes and phases (degrees) in module and phase, which hold "
                  "half the target's size each.",
    "Convolution": "Convolves the target with the kernel source in place, centred: "
                   "with h = K // 2 for K taps, sample i becomes the sum over j of "
                   "kernel[h - j] x[i + j], samples outside the target counting as 0. "
                   "For an odd K that is numpy.convolve(x, kernel, 'same'); an even "
                   "kernel sits one sample later than numpy's 'same'.",
    "Formula": "Sets samples first .. last of the target to an expression evaluated "
               "for each sample k with x = start + k interval, n = k and y = the "
               "sample's value before the call.",
}

# tondra.spectrogram, beside scipy.signal.spectrogram.
SPECTROGRAM = ("The spectrogram of the real samples ``x`` sampled at ``rate`` per second, as "
               "``(freqs, times, power)``, exactly as ``scipy.signal.spectrogram(x, rate, window, "
               "nperseg=segment, noverlap=overlap)`` gives it with its other defaults: segments of "
               "``segment`` samples (a power of two from 4 to 2^24) stepped by ``segment - overlap`` "
               "(``overlap`` None: ``segment // 8``), each with its mean removed, windowed and "
               "transformed; ``power[k, s]`` is the one-sided power spectral density of bin k (at "
               "``freqs[k]``, k rate / segment Hz) in segment s (centred at ``times[s]`` seconds), "
               "in units^2/Hz. ``window`` is scipy's: 'hann', ('tukey', alpha) (scipy's default "
               "('tukey', 0.25)) or an array of ``segment`` values. The transforms run on all "
               "threads; the result is float64 whatever the dtype of x. Unlike scipy, which shortens "
               "the segment to a shorter x with a warning, an x shorter than one segment raises "
               "ValueError.")

# The filters, resampling and averaged spectra.
_BUTTERWORTH = (" The design is scipy.signal.butter(order, ..., fs=1/interval, "
                "output='sos') in cycles per unit of x (Hz for a signal in seconds), run "
                "as its second-order sections in double; the scale stays (gain 1 in the "
                "passband). zerophase=0 is one causal pass from a zero state, as "
                "scipy.signal.sosfilt (the phase lags); zerophase=1 forward and backward "
                "as scipy.signal.sosfiltfilt with its defaults (odd extension, its pad "
                "length, steady-state initial conditions: no phase shift, the gain "
                "squared), for signals longer than that padding. order is 1 to 20.")

FUNCTIONS.update({
    "LowPass": "Butterworth low-pass filter of the target in place, -3 dB at cutoff."
               + _BUTTERWORTH,
    "HighPass": "Butterworth high-pass filter of the target in place, -3 dB at cutoff."
                + _BUTTERWORTH,
    "BandPass": "Butterworth band-pass filter of the target in place, passing low .. "
                "high (-3 dB at both; order N gives 2N poles)." + _BUTTERWORTH,
    "BandStop": "Butterworth band-stop filter of the target in place, stopping low .. "
                "high (-3 dB at both; order N gives 2N poles)." + _BUTTERWORTH,
    "Welch": "Averaged power spectral density of the time signal source into target, "
             "as scipy.signal.welch(x, fs=1/interval, nperseg=segment) with its "
             "defaults: periodic Hann segments of segment samples (a power of two), "
             "half overlapping, each with its mean removed, the mean of their one-sided "
             "densities |X_k|^2 / (fs sum w^2) (doubled but at 0 Hz and the Nyquist "
             "frequency), in units of x squared per Hz. The target (created when "
             "missing) gets segment/2 + 1 bins, interval fs/segment, unit 'Hz' and the "
             "time domain; no phase is kept.",
    "Resample": "Changes the sampling rate of the target in place to rate: interval "
                "1/rate, round(N rate / old rate) samples, start, unit and domain kept, "
                "band-limited by libsoxr at its very-high quality over the whole signal "
                "(linear phase: the samples stay aligned in time, a tone keeps its "
                "amplitude; nothing above the lower Nyquist frequency aliases), by a "
                "factor of at most 65536. "
                "scipy.signal.resample_poly does the same with its own filter.",
})
