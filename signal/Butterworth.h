#pragma once
// Digital Butterworth filters as cascades of second-order sections.
//
// The design follows scipy.signal.butter(order, Wn, btype, output='sos')
// step by step, with numpy's complex arithmetic: the analog prototype's
// poles, the frequency transform with prewarped edges, the bilinear
// transform and the pairing of poles and zeros into sections ('nearest':
// the poles closest to the unit circle in the last section, the overall
// gain in the first), so that the sections are scipy's, coefficient for
// coefficient up to rounding. Written here because no Debian library gives
// that design; running the sections is signal/SosFilter.h.
//
// Any thread may call these.
#include <vector>

enum class TFilterBand { LowPass, HighPass, BandPass, BandStop };

// One section b0 + b1 z^-1 + b2 z^-2 over 1 + a1 z^-1 + a2 z^-2.
struct TSection {
    double b0, b1, b2, a1, a2;
};

// The sections of a Butterworth filter of `order` >= 1 whose edge
// frequencies are w1 (and w2 for the band filters) as fractions of the
// Nyquist frequency: 0 < w1 < 1, and w1 < w2 < 1 for a band. A low- or
// high-pass filter has (order + 1) / 2 sections, a band filter order.
std::vector<TSection> ButterworthSections(TFilterBand band, int order, double w1, double w2 = 0.0);
