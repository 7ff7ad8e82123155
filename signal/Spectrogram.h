#pragma once
// The spectrogram picture of a time signal, apart from any window: which
// frequencies each pixel row shows, the level of every pixel from
// short-time transforms (signal/ShortTimeSpectrum.h) with a Hann window,
// and its colour. The signal window, tondra-run's --spectrogram and the
// tests all draw through these.
//
// Pixel column c of a picture covers the samples first + c spc up to
// first + (c + 1) spc (spc = samples per column). When spc is at most the
// window length N, the column is one frame centred on its span, so that
// neighbouring frames overlap more the further one zooms in; when it is
// longer, ceil(spc / N) frames spread evenly over the span cover every
// sample, and the column shows each bin's loudest frame (as the waveform
// view shows each column's extremes, a short sound never falls between
// frames). From kCellFrames N samples per column on, the frames are those
// of the signal's cells (TSpectrogramCells): the loudest of each bin over
// kCellFrames frames stepped by N, made once per signal and window, so
// that zooming and panning there only combine cells. A pixel row shows the loudest bin whose
// frequency lies in the row (the nearest bin when none does).
//
// Levels are amplitudes in dB: a sine of amplitude A on a bin's frequency
// reads 20 log10 A.
//
// Plain functions: any thread may call them; SpectrogramLevels runs its
// columns on the thread pool (the same bits at any thread count) and a stop
// request of `control` ends it with RunStopped.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/MemoryBudget.h"

class TRunControl;

constexpr int kMinSpectrogramWindow = 256;
constexpr int kMaxSpectrogramWindow = 16384;
constexpr int kDefaultSpectrogramWindow = 2048;
constexpr double kDefaultLevelRange = 120.0;

// The frequency axis of a picture: rows from the top (fHigh) down to the
// bottom (fLow), evenly spaced in frequency or, logarithmic, in its
// logarithm (then 0 < fLow). fLow < fHigh, in the signal's frequency unit.
struct TFrequencyAxis {
    double fLow;
    double fHigh;
    bool logarithmic;
};

// The frequency at pixel height y (0 the top edge, rows the bottom edge).
double FrequencyAt(const TFrequencyAxis& axis, double y, int rows);
// The pixel height of frequency f (the inverse of FrequencyAt).
double RowPosition(const TFrequencyAxis& axis, double f, int rows);

// The bins lo .. hi (inclusive) that each row shows, for bins 0 .. N/2
// spaced binSpacing apart.
struct TBinRows {
    std::vector<int> lo;
    std::vector<int> hi;
};
TBinRows RowBins(const TFrequencyAxis& axis, int rows, int window, double binSpacing);

// Which samples the columns cover.
struct TColumnSpan {
    double first;            // the left edge of column 0, in samples
    double samplesPerColumn; // > 0
    int columns;
};

// The cells of one signal and window length N: cell j holds the loudest
// power of each bin over the kCellFrames frames from sample j kCellFrames N
// on, stepped by N. Made on demand and kept; about count / 8 bytes for any
// N, counted against the memory budget (std::bad_alloc when they do not
// fit). One thread at a time; the samples must stay as they were.
constexpr int kCellFrames = 16;
class TSpectrogramCells {
public:
    TSpectrogramCells(const double* samples, std::int64_t count, int window);
    // Made for these samples and window.
    bool Fits(const double* samples, std::int64_t count, int window) const;
    std::int64_t CellLength() const { return std::int64_t{kCellFrames} * m_iWindow; }
    std::int64_t Cells() const { return m_lCells; }
    std::size_t Bytes() const;
    // Makes the cells first .. last - 1 (clamped) not made yet, on the pool.
    void Make(std::int64_t first, std::int64_t last, TRunControl* control);
    // N / 2 + 1 powers; cell j must have been made.
    const float* Cell(std::int64_t j) const {
        return &m_Power[static_cast<std::size_t>(j) * static_cast<std::size_t>(m_iBins)];
    }

private:
    const double* m_pSamples;
    std::int64_t m_lCount;
    int m_iWindow;
    std::vector<double> m_Hann;
    int m_iBins;
    std::int64_t m_lCells;
    TBudgetHold m_Budget;
    std::vector<float> m_Power;
    std::vector<unsigned char> m_Made;
};

// levels[r * columns + c]: the level of row r and column c of a picture
// of the `count` samples with window length N (a power of two from
// kMinSpectrogramWindow to kMaxSpectrogramWindow); samples outside the
// signal count as 0. A column whose middle lies outside the signal gets
// kNoLevel. `cells` (when it fits the samples and window) keeps the cells
// for later pictures; without it they are made for this one.
constexpr float kNoLevel = -1.0e30F;
void SpectrogramLevels(const double* samples, std::int64_t count, int window,
                       const TColumnSpan& span, const TBinRows& rows, float* levels,
                       TRunControl* control, TSpectrogramCells* cells = nullptr);

// The levels the colours span: top, the loudest level, down to bottom, the
// quietest but no more than `range` dB below top. With no level at all
// (every one kNoLevel or silence) top is 0 and bottom -range.
struct TLevelRange {
    double top;
    double bottom;
};
TLevelRange LevelRange(const float* levels, std::size_t count, double range);

// The colour map, dark violet (0) through blue and green to yellow (1), of
// even perceived lightness steps (a viridis-like polynomial): 0xffRRGGBB.
std::uint32_t MapColour(double t);
// Level to colour within `range` (kNoLevel and below the bottom: colour 0).
std::uint32_t LevelColour(float level, const TLevelRange& range);

// The picture's pixels, 0xffRRGGBB, row after row.
std::vector<std::uint32_t> RenderLevels(const float* levels, int columns, int rows,
                                        const TLevelRange& range);

// What one picture shows: samples first .. last (fractional positions,
// first < last) of the signal across `width` columns, as the waveform view
// places them (sample k at x = (k - first) width / (last - first)), and
// the frequency axis over `height` rows.
struct TSpectrogramRequest {
    const double* samples;
    std::int64_t count;
    double interval; // of the samples; frequencies are in 1 / its unit
    int window = kDefaultSpectrogramWindow;
    double first;
    double last;
    int width;
    int height;
    TFrequencyAxis axis;
    double levelRange = kDefaultLevelRange;
};

// The columns of samples first .. last across `width` pixels.
TColumnSpan ViewColumns(double first, double last, int width);

struct TSpectrogramPicture {
    int width = 0;
    int height = 0;
    std::vector<float> levels; // row after row
    TLevelRange range{0, 0};
    std::vector<std::uint32_t> pixels; // 0xffRRGGBB, row after row
    // The levels and pixels, counted against the memory budget while the
    // picture (or a copy) lives.
    std::shared_ptr<const TBudgetHold> budget;
};
TSpectrogramPicture DrawSpectrogram(const TSpectrogramRequest& request, TRunControl* control,
                                    TSpectrogramCells* cells = nullptr);

// The unit of frequencies of a signal in `timeUnit`: "Hz" for seconds
// ("sec", "s", any case), "kHz" for "ms", else "1/" and the unit.
std::string FrequencyUnit(const std::string& timeUnit);
