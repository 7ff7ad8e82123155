// The short-time spectra and the spectrogram picture: segment densities
// against a direct transform, levels of tones and short sounds, the rows'
// bins, the colour range, the same bits at any thread count, and stops.
#include "signal/Spectrogram.h"
#include "platform/RunControl.h"
#include "platform/ThreadPool.h"
#include "signal/ShortTimeSpectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <random>
#include <vector>

namespace {

using V = std::vector<double>;
constexpr double kPi = std::numbers::pi;

// The phase is zero at sample 0, and f and rate share one unit: a call with rate 1 would take f in
// cycles per sample.
V Tone(std::int64_t n, double rate, double f, double amplitude) {
    V x(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i)
        x[static_cast<std::size_t>(i)] =
            amplitude * std::sin(2 * kPi * f * static_cast<double>(i) / rate);
    return x;
}

// The levels lie row after row, columns floats to a row, and row 0 is the one of the highest
// frequencies. The row is widened to size_t before the product, so a large picture cannot overflow
// int.
struct TPicture {
    std::vector<float> levels;
    int columns;
    int rows;
    float At(int r, int c) const { return levels[static_cast<std::size_t>(r) * columns + c]; }
};

// Passes no run control and no kept cells, so the result is a complete picture computed afresh.
// The later tests use it as their reference. The bins handed to RowBins are rate / window apart
// and must belong to the same window as the levels.
TPicture Picture(const V& x, int window, const TColumnSpan& span, const TFrequencyAxis& axis,
                 int rows, double rate) {
    TPicture p{std::vector<float>(static_cast<std::size_t>(span.columns) * rows), span.columns,
               rows};
    SpectrogramLevels(x.data(), static_cast<std::int64_t>(x.size()), window, span,
                      RowBins(axis, rows, window, rate / window), p.levels.data(), nullptr);
    return p;
}

// scipy's density of segment s and bin k, by a direct transform in long
// double.
double DirectDensity(const V& x, const V& w, std::int64_t first, int k, double rate) {
    const auto N = static_cast<int>(w.size());
    long double mean = 0, re = 0, im = 0, energy = 0;
    for (int n = 0; n < N; ++n)
        mean += x[static_cast<std::size_t>(first + n)];
    // The mean goes before the window is applied. Taken out afterwards, a constant offset would
    // already have leaked into the bins next to zero.
    mean /= N;
    for (int n = 0; n < N; ++n) {
        const long double v =
            (x[static_cast<std::size_t>(first + n)] - mean) * w[static_cast<std::size_t>(n)];
        const long double a = -2 * std::numbers::pi_v<long double> * k * n / N;
        re += v * std::cos(a);
        im += v * std::sin(a);
        energy += static_cast<long double>(w[static_cast<std::size_t>(n)]) *
                  w[static_cast<std::size_t>(n)];
    }
    // Dividing by the window's summed squares and the rate makes windows of different shape and
    // length comparable as power per unit of frequency.
    const long double p = (re * re + im * im) / (rate * energy);
    // The spectrum is one-sided, so a bin with a mirrored partner carries the power of both. Bins
    // 0 and N/2 have none: for N = 16, bins 1 to 7 are doubled, 0 and 8 are not.
    return static_cast<double>(k > 0 && k < N / 2 ? 2 * p : p);
}

TEST(ShortTimeSpectrum, SegmentDensitiesAreThoseOfTheDirectTransform) {
    std::mt19937_64 rng(5);
    // The mean of 3 matters: with samples around zero, a transform that forgot to remove each
    // segment's mean would hardly differ.
    std::normal_distribution<double> normal(3.0, 1.0);
    V x(1000);
    for (double& v : x)
        v = normal(rng);
    struct Case {
        int N;
        int step;
        V window;
    };
    const Case cases[] = {{64, 48, TukeyWindow(64, 0.25)},
                          {128, 128, HannWindow(128)},
                          {16, 3, TukeyWindow(16, 0.5)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.N);
        const std::int64_t segments = SegmentCount(1000, c.N, c.step);
        // Only whole segments count. For N = 64 and step 48 the overlap is 16, giving (1000 - 16)
        // / 48 = 20 segments; the last starts at 912 and ends before 976.
        ASSERT_EQ(segments, (1000 - (c.N - c.step)) / c.step);
        V power(static_cast<std::size_t>(segments * (c.N / 2 + 1)));
        SegmentPowerDensity(x.data(), 1000, c.window, c.step, 8000.0, power.data(), nullptr);
        double largest = 0;
        // The tolerance is relative to the largest density of the whole result, since rounding
        // errors in a near-empty bin follow the strong bins, not its own size.
        for (const double p : power)
            largest = std::max(largest, p);
        // The result is stored bin by bin, all segments of bin 0 first, hence the index k *
        // segments + s.
        for (std::int64_t s = 0; s < segments; s += 5)
            for (int k = 0; k <= c.N / 2; ++k)
                EXPECT_NEAR(power[static_cast<std::size_t>(k * segments + s)],
                            DirectDensity(x, c.window, s * c.step, k, 8000.0), 1e-14 * largest)
                    << "segment " << s << " bin " << k;
    }
}

TEST(ShortTimeSpectrum, SegmentDensitiesAreTheSameBitsAtAnyThreadCount) {
    std::mt19937_64 rng(6);
    std::normal_distribution<double> normal;
    V x(200000);
    for (double& v : x)
        v = normal(rng);
    const V window = HannWindow(512);
    std::vector<V> results;
    for (const int threads : {1, 4, 8}) {
        SetThreadCount(threads);
        V power(static_cast<std::size_t>(SegmentCount(200000, 512, 300) * 257));
        SegmentPowerDensity(x.data(), 200000, window, 300, 1.0, power.data(), nullptr);
        results.push_back(power);
    }
    SetThreadCount(0);
    // results[0] is the run on one thread. Comparing bytes is stricter than comparing values: it
    // also tells 0.0 from -0.0.
    for (const V& r : results)
        EXPECT_EQ(std::memcmp(r.data(), results[0].data(), r.size() * sizeof(double)), 0);
}

TEST(ShortTimeSpectrum, Windows) {
    // Tukey's flat middle and cosine ends, periodic: the symmetric window of
    // n + 1 values without its last.
    const V tukey = TukeyWindow(8, 0.5);
    // With a share of 0.5, each cosine end takes 8 * 0.5 / 2 = 2 steps: 0, 0.5, then 1. The
    // closing 0 would be the ninth value, so the window ends on 0.5.
    const V expected = {0.0, 0.5, 1.0, 1.0, 1.0, 1.0, 1.0, 0.5};
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(tukey[i], expected[i], 1e-15) << i;
    EXPECT_EQ(TukeyWindow(8, 1.0), HannWindow(8));
    EXPECT_EQ(TukeyWindow(8, 0.0), V(8, 1.0));
    EXPECT_NEAR(HannWindow(4)[1], 0.5, 1e-16);
    EXPECT_NEAR(HannWindow(4)[2], 1.0, 1e-16);
}

// A tone on a bin's frequency reads its amplitude in dB, in the row of its
// frequency, and nothing 60 dB below it lies more than three bins away;
// on both scales, with more and with fewer rows than bins.
TEST(Spectrogram, ToneLevelAndBand) {
    const double rate = 44100;
    struct Case {
        int window;
        int rows;
        bool logarithmic;
    };
    const Case cases[] = {
        {2048, 300, false}, {2048, 1500, false}, {256, 200, true}, {16384, 600, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.window << " " << c.rows << " " << c.logarithmic);
        const double spacing = rate / c.window;
        // Moves the tone to the nearest bin, so that no level is lost between two bins. For window
        // 256 the spacing is about 172.27 Hz and 1000 Hz becomes bin 6, about 1033.6 Hz.
        const double f = std::round(1000 / spacing) * spacing;
        const V x = Tone(1 << 17, rate, f, 0.5);
        // A logarithmic axis cannot start at zero, so it starts at 20 Hz.
        const TFrequencyAxis axis{c.logarithmic ? 20.0 : 0.0, rate / 2, c.logarithmic};
        const TPicture p = Picture(x, c.window, {0, (1 << 17) / 40.0, 40}, axis, c.rows, rate);
        const int band = static_cast<int>(RowPosition(axis, f, c.rows));
        // The outer two columns at each end are left out. A column is 3276.8 samples wide, so the
        // middle of column 2 is sample 8192, exactly half of the largest window; a frame centred
        // further left would reach past the start.
        for (int col = 2; col < 38; ++col) {
            EXPECT_NEAR(p.At(band, col), 20 * std::log10(0.5), 0.01);
            for (int r = 0; r < c.rows; ++r) {
                // Rows count downwards in frequency, so the lower edge of row r is position r + 1.
                const double rowLow = FrequencyAt(axis, r + 1, c.rows);
                const double rowHigh = FrequencyAt(axis, r, c.rows);
                // Tests the row's edges, not its middle: a row may hold several bins, and one that
                // touches the band of three bins around the tone may rightly be loud.
                if (rowLow > f + 3 * spacing || rowHigh < f - 3 * spacing) {
                    ASSERT_LT(p.At(r, col), 20 * std::log10(0.5) - 60) << r << " " << col;
                }
            }
        }
    }
}

// Zoomed out, a column spans many windows: a short burst anywhere in it
// shows at full level (one frame in the column's middle would miss it).
TEST(Spectrogram, ShortSoundsShowWhenZoomedOut) {
    const double rate = 8000;
    const int window = 256;
    V x(1 << 20, 0.0);
    const double f = 40 * rate / window;
    const V burst = Tone(window, rate, f, 1.0);
    // Column 3 of 16, a quarter into its span.
    const std::size_t at = 3 * (x.size() / 16) + x.size() / 64;
    std::copy(burst.begin(), burst.end(), x.begin() + static_cast<std::ptrdiff_t>(at));
    const TFrequencyAxis axis{0, rate / 2, false};
    const TPicture p = Picture(x, window, {0, (1 << 20) / 16.0, 16}, axis, 128, rate);
    const int band = static_cast<int>(RowPosition(axis, f, 128));
    // A full-scale tone reads 0 dB; the margin of 10 dB allows for frames that do not line up with
    // the burst.
    EXPECT_GT(p.At(band, 3), -10.0);
    EXPECT_LT(p.At(band, 2), -200.0);
    EXPECT_LT(p.At(band, 4), -200.0);
}

// Each row shows its own bins: together the rows cover every bin of the
// axis once; a row narrower than a bin shows its nearest.
TEST(Spectrogram, RowBins) {
    for (const bool logarithmic : {false, true}) {
        const TFrequencyAxis axis{logarithmic ? 100.0 : 0.0, 4000, logarithmic};
        for (const int rows : {50, 400, 3000}) {
            SCOPED_TRACE(testing::Message() << logarithmic << " " << rows);
            const TBinRows bins = RowBins(axis, rows, 2048, 8000.0 / 2048);
            for (int r = 0; r < rows; ++r) {
                const auto i = static_cast<std::size_t>(r);
                ASSERT_LE(bins.lo[i], bins.hi[i]);
                const double middle = FrequencyAt(axis, r + 0.5, rows) / (8000.0 / 2048);
                if (bins.lo[i] == bins.hi[i]) {
                    // A linear row with a single bin in it can be almost two bins high, so that
                    // bin may lie up to one bin from the middle.
                    EXPECT_LE(std::abs(bins.lo[i] - middle), 1.0) << r;
                }
                // Rows of a single bin are exempt, because narrow neighbours may repeat a bin:
                // 3000 rows share 1025 bins.
                if (r > 0 && bins.lo[i - 1] != bins.hi[i - 1] && bins.lo[i] != bins.hi[i]) {
                    EXPECT_EQ(bins.lo[i - 1], bins.hi[i] + 1) << r;
                }
            }
            EXPECT_EQ(bins.hi[0], 1024);
            EXPECT_NEAR(RowPosition(axis, FrequencyAt(axis, 17.25, rows), rows), 17.25, 1e-9);
        }
    }
}

TEST(Spectrogram, LevelRange) {
    struct Case {
        std::vector<float> levels;
        double range;
        double top;
        double bottom;
    };
    // The bottom is the higher of top minus range and the quietest level. Equal levels still get
    // the full range, -20 - 120 = -140, so the scale never collapses to nothing; with no level at
    // all the top is 0.
    const Case cases[] = {
        {{-10, -200, -50}, 120, -10, -130}, // the loudest down 120 dB
        {{-10, -40, -50}, 120, -10, -50},   // down to the quietest
        {{-10, -40, -50}, 20, -10, -30},    // adjusted
        {{kNoLevel, -20, -20}, 120, -20, -140}, {{kNoLevel, kNoLevel}, 120, 0, -120},
    };
    for (const Case& c : cases) {
        const TLevelRange r = LevelRange(c.levels.data(), c.levels.size(), c.range);
        EXPECT_EQ(r.top, c.top);
        EXPECT_EQ(r.bottom, c.bottom);
    }
    // The map runs from dark to bright.
    const auto lightness = [](std::uint32_t c) {
        return 0.3 * ((c >> 16) & 255) + 0.59 * ((c >> 8) & 255) + 0.11 * (c & 255);
    };
    // Lightness runs from 0 to 255, and a step may dip by less than half a unit.
    for (int i = 1; i <= 64; ++i)
        EXPECT_GT(lightness(MapColour(i / 64.0)), lightness(MapColour((i - 1) / 64.0)) - 0.5) << i;
}

TEST(Spectrogram, SameBitsAtAnyThreadCountAndStops) {
    std::mt19937_64 rng(9);
    std::normal_distribution<double> normal;
    V x(300000);
    for (double& v : x)
        v = normal(rng);
    const TFrequencyAxis axis{0, 0.5, false};
    std::vector<std::vector<float>> results;
    for (const int threads : {1, 3, 8}) {
        SetThreadCount(threads);
        // One zoom has columns narrower than the window of 1024, the other wider; both start
        // before the first sample.
        for (const double spc : {100.0, 3000.0})
            results.push_back(Picture(x, 1024, {-50, spc, 97}, axis, 333, 1.0).levels);
    }
    SetThreadCount(0);
    // Each thread count adds two pictures, so the index modulo 2 picks the one-thread picture of
    // the same zoom: results[5] is held against results[1].
    for (std::size_t i = 2; i < results.size(); ++i)
        EXPECT_EQ(std::memcmp(results[i].data(), results[i % 2].data(),
                              results[i].size() * sizeof(float)),
                  0);
    // Kept cells give the pictures that fresh ones give, at any zoom, also
    // after a stopped picture.
    TSpectrogramCells cells(x.data(), 300000, 256);
    TRunControl control;
    // The stop is requested before the call, so the outcome does not depend on timing. The control
    // stays stopped and serves the last check of this test too.
    control.RequestStop();
    std::vector<float> kept(97 * 333);
    EXPECT_THROW(SpectrogramLevels(x.data(), 300000, 256, {0, 5000, 60},
                                   RowBins(axis, 333, 256, 1.0 / 256), kept.data(), &control,
                                   &cells),
                 RunStopped);
    // The same cells pass from zoom to zoom, so later pictures meet what earlier ones left. 4096
    // is a whole number of windows of 256; 5000 and 3875 are not.
    for (const double spc : {4096.0, 5000.0, 3100.0 * 1.25}) {
        const TColumnSpan span{-2000, spc, 97};
        const TBinRows bins = RowBins(axis, 333, 256, 1.0 / 256);
        SpectrogramLevels(x.data(), 300000, 256, span, bins, kept.data(), nullptr, &cells);
        EXPECT_EQ(kept, Picture(x, 256, span, axis, 333, 1.0).levels) << spc;
    }

    // The stop must also get through when no cells are passed.
    std::vector<float> levels(97 * 333);
    EXPECT_THROW(SpectrogramLevels(x.data(), 300000, 1024, {0, 3000, 97},
                                   RowBins(axis, 333, 1024, 1.0 / 1024), levels.data(), &control),
                 RunStopped);
}

} // namespace
