#pragma once
// What the signal plot draws of a block in the view the user chose: the
// block's own samples (the default), or for a complex spectrum in the split
// layout the magnitude |X_k| of its bins 0 .. N/2, plain or as 20 log10
// |X_k|; with the abscissa of each value and the min/max summary that lets a
// repaint cost O(columns) whatever the length. The block is never changed.
// One thread at a time (the window's).
#include "signal/MinMaxSummary.h"
#include "signal/PlotGeometry.h"

#include <memory>
#include <string>
#include <vector>

class Block;

enum class TPlotKind { pkSamples, pkMagnitude, pkMagnitudeDb };

// Whether `kind` can show b: the samples always; the magnitudes only of a
// dmComp block of at least 2 samples.
bool PlotKindApplies(const Block& b, TPlotKind kind);

// Whether the view `kind` of b shows a complex spectrum in its split layout:
// the samples of a dmComp block of at least 4 samples.
bool ShowsSplitLayout(const Block& b, TPlotKind kind);

// What sample i of a split spectrum of n samples holds: the real part of bin
// i for i = 0 .. n/2, the imaginary part of bin i - n/2 above.
struct TSplitSample {
    int bin;
    bool imaginary;
};
TSplitSample SplitSample(int i, int n);

// |X_k| for k = 0 .. N/2 of a split spectrum of N >= 2 samples: bin 0 and the
// Nyquist bin N/2 are real (samples 0 and N/2), bin k in between is (sample
// k, sample N/2 + k); in decibels 20 log10 |X_k| (minus infinity for 0).
std::vector<double> SpectrumMagnitudes(const Block& b, bool decibel);

class TPlotSeries {
public:
    // Shows b in `kind` (which must apply): rebuilds the values and the
    // summary unless the last call was for the same block, samples, size,
    // domain and kind and Reset was not called since.
    void Use(const Block& b, TPlotKind kind);
    // Forgets everything: the next Use rebuilds (the samples changed).
    void Reset();

    TPlotKind Kind() const { return m_eKind; }
    const double* Values() const { return m_pValues; }
    int Count() const { return m_iCount; }
    // The abscissa of value k: start + k interval of the samples, k interval
    // for the bins of a magnitude view.
    double Abscissa(double k) const { return m_dStart + k * m_dInterval; }
    const std::string& Unit() const { return m_sUnit; }
    // Built on first use after Use.
    const TMinMaxSummary& Summary();
    // AutoRange's rule over all values, or over the span alone; in
    // decibels the largest value at the top and kDecibelSpan (or the
    // quietest value, if nearer) below it.
    PlotRange Range();
    PlotRange Range(PlotSpan span);

    static constexpr double kDecibelSpan = 120.0;

private:
    PlotRange RangeOf(double dMin, double dMax) const;

    const Block* m_pBlock = nullptr;
    const double* m_pSamples = nullptr;
    int m_iSize = 0;
    int m_eDomain = -1;
    TPlotKind m_eKind = TPlotKind::pkSamples;

    std::vector<double> m_Magnitudes;
    const double* m_pValues = nullptr;
    int m_iCount = 0;
    double m_dStart = 0.0;
    double m_dInterval = 1.0;
    std::string m_sUnit;
    std::unique_ptr<TMinMaxSummary> m_pSummary;
};
