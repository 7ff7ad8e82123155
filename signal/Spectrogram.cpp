/*
 * Turns a stretch of signal into a coloured time-frequency picture. DrawSpectrogram maps columns
 * to sample spans and rows to bin ranges, has SpectrogramLevels fill in a level per pixel, derives
 * the colour range from those levels and only then colours them. Narrow columns are transformed
 * directly, while columns at least one cell long combine stored cells, all made before the first
 * column reads them. Both paths leave the loudest power per bin in the slot's TColumnWork and
 * share the conversion to dB.
 */
#include "signal/Spectrogram.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "platform/Text.h"
#include "platform/ThreadPool.h"
#include "signal/ShortTimeSpectrum.h"

namespace {

// The level of a bin without power: far below any picture's range, but a
// number, so that ranges and colours need no special case for silence.
constexpr double kSilence = -400.0;

// A column's frames and their loudest bins, one set per pool slot.
struct TColumnWork {
    TColumnWork(const double* samples, std::int64_t count, const std::vector<double>& window)
        : frame(samples, count, window), power(static_cast<std::size_t>(frame.Bins())),
          loudest(power.size()) {}
    // The loudest power of each bin over `frames` frames spread evenly over
    // the span of `length` samples from `left`, into `loudest`.
    void Loudest(double left, double length, int frames, int window) {
        std::fill(loudest.begin(), loudest.end(), 0.0);
        for (int j = 0; j < frames; ++j) {
            // Centres sit in the middle of equal parts of the span: three frames over 6000 samples
            // from 0 are centred on 1000, 3000 and 5000.
            const double centre = left + (j + 0.5) * length / frames;
            const auto first = static_cast<std::int64_t>(std::floor(centre)) - window / 2;
            frame.Power(first, false, power.data());
            for (std::size_t k = 0; k < power.size(); ++k)
                loudest[k] = std::max(loudest[k], power[k]);
        }
    }

    // Must stay declared before the arrays, since its bin count sizes them during construction.
    TFramePower frame;
    std::vector<double> power;
    std::vector<double> loudest;
};

} // namespace

// Logarithmic rows divide the span of log f evenly: halfway down an axis from 1000 to 10 lies 100,
// where a linear axis gives 505.
double FrequencyAt(const TFrequencyAxis& axis, double y, int rows) {
    const double part = y / rows;
    // The edges exactly, whatever the logarithms round to.
    if (part == 0)
        return axis.fHigh;
    if (part == 1)
        return axis.fLow;
    if (!axis.logarithmic)
        return axis.fHigh - part * (axis.fHigh - axis.fLow);
    const double high = std::log(axis.fHigh);
    return std::exp(high - part * (high - std::log(axis.fLow)));
}

double RowPosition(const TFrequencyAxis& axis, double f, int rows) {
    if (!axis.logarithmic)
        return (axis.fHigh - f) / (axis.fHigh - axis.fLow) * rows;
    const double high = std::log(axis.fHigh);
    return (high - std::log(f)) / (high - std::log(axis.fLow)) * rows;
}

// Converts each row's edges to fractional bin numbers and keeps the whole bins between them. A bin
// exactly on an edge goes to the row above, whose lower edge it is: edges 3 and 5 give bins 3 to
// 4.
TBinRows RowBins(const TFrequencyAxis& axis, int rows, int window, double binSpacing) {
    TBinRows bins;
    bins.lo.resize(static_cast<std::size_t>(rows));
    bins.hi.resize(bins.lo.size());
    const int last = window / 2;
    // Clamped while still a double, so that the conversion to int stays in range for frequencies
    // far beyond the last bin.
    const auto clampBin = [last](double k) {
        return static_cast<int>(std::clamp(k, 0.0, static_cast<double>(last)));
    };
    for (int r = 0; r < rows; ++r) {
        const double low = FrequencyAt(axis, r + 1, rows) / binSpacing;
        const double high = FrequencyAt(axis, r, rows) / binSpacing;
        // Rows are half-open, [low, high), but the top row holds its edge.
        double lo = std::ceil(low);
        double hi = r == 0 ? std::floor(high) : std::ceil(high) - 1;
        // A row narrower than the bin spacing may hold no bin: edges 3.2 and 3.6 give lo 4 and hi
        // 3. It then takes the bin nearest its middle, because the search for the loudest bin
        // needs at least one.
        if (lo > hi)
            lo = hi = std::round(FrequencyAt(axis, r + 0.5, rows) / binSpacing);
        bins.lo[static_cast<std::size_t>(r)] = clampBin(lo);
        bins.hi[static_cast<std::size_t>(r)] = clampBin(hi);
    }
    return bins;
}

// Members initialise in declaration order and build on earlier ones: window, cell length, cell
// count, then the budget before the arrays it covers. The count rounds up: 100000 samples with N =
// 2048 make 4 cells of 32768, the last reaching beyond the signal.
TSpectrogramCells::TSpectrogramCells(const double* samples, std::int64_t count, int window)
    : m_pSamples(samples), m_lCount(count), m_iWindow(window), m_Hann(HannWindow(window)),
      m_iBins(window / 2 + 1), m_lCells((count + CellLength() - 1) / CellLength()),
      m_Budget(static_cast<std::size_t>(m_lCells) *
               (static_cast<std::size_t>(m_iBins) * sizeof(float) + 1)),
      m_Power(static_cast<std::size_t>(m_lCells) * static_cast<std::size_t>(m_iBins)),
      m_Made(static_cast<std::size_t>(m_lCells), 0) {}

bool TSpectrogramCells::Fits(const double* samples, std::int64_t count, int window) const {
    return samples == m_pSamples && count == m_lCount && window == m_iWindow;
}

std::size_t TSpectrogramCells::Bytes() const {
    return m_Power.size() * sizeof(float) + m_Made.size();
}

void TSpectrogramCells::Make(std::int64_t first, std::int64_t last, TRunControl* control) {
    first = std::clamp<std::int64_t>(first, 0, m_lCells);
    // Clamped against the already clamped first, so a request wholly outside the signal becomes an
    // empty range, not a negative one.
    last = std::clamp<std::int64_t>(last, first, m_lCells);
    const int slots = std::max(1, ThreadCount());
    std::vector<std::unique_ptr<TColumnWork>> work(static_cast<std::size_t>(slots));
    ParallelForSlots(
        last - first, 2, slots, control, [&](std::int64_t begin, std::int64_t end, int slot) {
            auto& w = work[static_cast<std::size_t>(slot)];
            if (!w)
                w = std::make_unique<TColumnWork>(m_pSamples, m_lCount, m_Hann);
            for (std::int64_t j = first + begin; j < first + end; ++j) {
                if (m_Made[static_cast<std::size_t>(j)] != 0)
                    continue;
                float* cell =
                    &m_Power[static_cast<std::size_t>(j) * static_cast<std::size_t>(m_iBins)];
                // These frames are centred N apart, so they start at the cell's first sample and
                // follow each other without gap or overlap.
                w->Loudest(static_cast<double>(j * CellLength()), static_cast<double>(CellLength()),
                           kCellFrames, m_iWindow);
                for (int k = 0; k < m_iBins; ++k)
                    cell[k] = static_cast<float>(w->loudest[static_cast<std::size_t>(k)]);
                // Set only once the whole cell is written, so a run that stops early marks no
                // half-filled cell and a later call makes just the rest. The flags are separate
                // bytes, so threads may set neighbouring ones at once.
                m_Made[static_cast<std::size_t>(j)] = 1;
            }
        });
}

void SpectrogramLevels(const double* samples, std::int64_t count, int window,
                       const TColumnSpan& span, const TBinRows& rows, float* levels,
                       TRunControl* control, TSpectrogramCells* cells) {
    const std::vector<double> hann = HannWindow(window);
    // The window's sum sets the dB offset below: a sine of amplitude 1 has power (gain / 2)^2,
    // which the offset brings to 0 dB. For N = 2048 the sum is about 1024 and the offset about
    // -54.2.
    double gain = 0.0;
    for (const double w : hann)
        gain += w;
    // |X_k| of a sine of amplitude A on bin k is A gain / 2.
    const double calibration = 20 * std::log10(2 / gain);
    const int columns = span.columns;
    const auto rowCount = static_cast<int>(rows.lo.size());
    const double spc = span.samplesPerColumn;
    const double cellLength = static_cast<double>(kCellFrames) * window;
    const bool fromCells = spc >= cellLength;
    std::optional<TSpectrogramCells> own;
    if (fromCells && (cells == nullptr || !cells->Fits(samples, count, window)))
        cells = &own.emplace(samples, count, window);
    if (fromCells) {
        // The cells in view are made here, before the columns run, because the columns only read
        // them. Make clamps the upper end to the signal.
        const double right = span.first + columns * spc;
        cells->Make(static_cast<std::int64_t>(std::floor(std::max(0.0, span.first) / cellLength)),
                    static_cast<std::int64_t>(std::ceil(right / cellLength)), control);
    }
    // Rounding up keeps frame centres at most N apart: 5000 samples per column with N = 2048 give
    // 3 frames about 1667 apart.
    const auto frames = static_cast<int>(std::max(1.0, std::ceil(spc / window)));
    const int slots = std::max(1, ThreadCount());
    std::vector<std::unique_ptr<TColumnWork>> work(static_cast<std::size_t>(slots));
    // Pieces of a few dozen transforms.
    const std::int64_t grain = fromCells ? 16 : std::max(1, 32 / frames);
    const auto column = [&](int c, TColumnWork& w) {
        const double left = span.first + c * spc;
        const double middle = left + spc / 2;
        // A column that touches the signal only with its outer half gets no level. Past this test,
        // the cell path has at least one cell to read.
        if (middle < 0 || middle >= static_cast<double>(count)) {
            for (int r = 0; r < rowCount; ++r)
                levels[static_cast<std::size_t>(r) * columns + c] = kNoLevel;
            return;
        }
        if (fromCells) {
            // The cells that the column's span reaches into.
            const auto firstCell =
                static_cast<std::int64_t>(std::floor(std::max(0.0, left) / cellLength));
            // Cells are not split: with cells of 32768, a column from 40000 to 80000 reads cells 1
            // and 2 whole, so a sound near its edge may show in the neighbouring column too.
            const auto endCell = std::min(
                cells->Cells(), static_cast<std::int64_t>(std::ceil((left + spc) / cellLength)));
            std::fill(w.loudest.begin(), w.loudest.end(), 0.0);
            for (std::int64_t j = firstCell; j < endCell; ++j) {
                const float* cell = cells->Cell(j);
                for (std::size_t k = 0; k < w.loudest.size(); ++k)
                    w.loudest[k] = std::max(w.loudest[k], static_cast<double>(cell[k]));
            }
        } else {
            w.Loudest(left, spc, frames, window);
        }
        for (int r = 0; r < rowCount; ++r) {
            const auto lo = static_cast<std::size_t>(rows.lo[static_cast<std::size_t>(r)]);
            const auto hi = static_cast<std::size_t>(rows.hi[static_cast<std::size_t>(r)]);
            const double p =
                *std::max_element(w.loudest.begin() + static_cast<std::ptrdiff_t>(lo),
                                  w.loudest.begin() + static_cast<std::ptrdiff_t>(hi) + 1);
            // Zero has no logarithm, and tiny powers are raised to the same floor, so a computed
            // level cannot be confused with kNoLevel.
            const double level = p > 0 ? 10 * std::log10(p) + calibration : kSilence;
            levels[static_cast<std::size_t>(r) * columns + c] =
                static_cast<float>(std::max(level, kSilence));
        }
    };
    ParallelForSlots(columns, grain, slots, control,
                     [&](std::int64_t begin, std::int64_t end, int slot) {
                         auto& w = work[static_cast<std::size_t>(slot)];
                         if (!w)
                             w = std::make_unique<TColumnWork>(samples, count, hann);
                         for (std::int64_t c = begin; c < end; ++c)
                             column(static_cast<int>(c), *w);
                     });
}

TLevelRange LevelRange(const float* levels, std::size_t count, double range) {
    double top = kSilence;
    double quietest = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        if (levels[i] == kNoLevel)
            continue;
        top = std::max(top, static_cast<double>(levels[i]));
        quietest = std::min(quietest, static_cast<double>(levels[i]));
    }
    if (top <= kSilence)
        return {0.0, -range};
    quietest = std::min(quietest, top);
    // Limits how far down the colours reach: top -10 with quietest -200 and range 120 gives bottom
    // -130, but quietest -60 gives -60.
    const double bottom = std::max(quietest, top - range);
    // A picture of one level gets the whole range below it.
    return {top, bottom < top ? bottom : top - range};
}

std::uint32_t MapColour(double t) {
    t = std::clamp(t, 0.0, 1.0);
    // A sixth-degree fit of the viridis map, channel by channel.
    static constexpr double kFit[3][7] = {
        {0.2777273272234177, 0.1050930431085774, -0.3308618287255563, -4.634230498983486,
         6.228269936347081, 4.776384997670288, -5.435455855934631},
        {0.005407344544966578, 1.404613529898575, 0.214847559468213, -5.799100973351585,
         14.17993336680509, -13.74514537774601, 4.645852612178535},
        {0.3340998053353061, 1.384590162594685, 0.09509516302823659, -19.33244095627987,
         56.69055260068105, -65.35303263337234, 26.3124352495832}};
    std::uint32_t colour = 0;
    for (const auto& c : kFit) {
        // Horner's scheme from the highest coefficient down. At t = 0 only the constants remain,
        // giving 71, 1 and 85, so 0xff470155.
        double v = c[6];
        for (int i = 5; i >= 0; --i)
            v = v * t + c[i];
        colour =
            (colour << 8) | static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
    }
    return colour | 0xff000000U;
}

// Needs top above bottom, which LevelRange provides for a positive range. Between -120 and 0, a
// level of -30 maps to 0.75; MapColour clamps what lies outside.
std::uint32_t LevelColour(float level, const TLevelRange& range) {
    if (level == kNoLevel)
        return MapColour(0.0);
    return MapColour((level - range.bottom) / (range.top - range.bottom));
}

std::vector<std::uint32_t> RenderLevels(const float* levels, int columns, int rows,
                                        const TLevelRange& range) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(columns) * rows);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = LevelColour(levels[i], range);
    return pixels;
}

TColumnSpan ViewColumns(double first, double last, int width) {
    return {first, (last - first) / width, width};
}

TSpectrogramPicture DrawSpectrogram(const TSpectrogramRequest& request, TRunControl* control,
                                    TSpectrogramCells* cells) {
    TSpectrogramPicture p;
    p.width = request.width;
    p.height = request.height;
    // Claimed before the arrays grow, for the levels and the pixels rendered later: 8 bytes per
    // pixel. Copies of the picture share this one claim.
    p.budget = std::make_shared<const TBudgetHold>(static_cast<std::size_t>(p.width) * p.height *
                                                   (sizeof(float) + sizeof(std::uint32_t)));
    p.levels.resize(static_cast<std::size_t>(p.width) * p.height);
    // Bins lie one over the window's duration apart: 2048 samples at 1/48000 s give 23.4375 Hz.
    const double spacing = 1 / (request.window * request.interval);
    SpectrogramLevels(request.samples, request.count, request.window,
                      ViewColumns(request.first, request.last, p.width),
                      RowBins(request.axis, p.height, request.window, spacing), p.levels.data(),
                      control, cells);
    p.range = LevelRange(p.levels.data(), p.levels.size(), request.levelRange);
    p.pixels = RenderLevels(p.levels.data(), p.width, p.height, p.range);
    return p;
}

std::string FrequencyUnit(const std::string& timeUnit) {
    if (SameText(timeUnit, "sec") || SameText(timeUnit, "s"))
        return "Hz";
    if (timeUnit == "ms")
        return "kHz";
    return "1/" + timeUnit;
}
