// The signal plot without a window: Block::Draw on a recording canvas, the
// automatic range, the marker position and the sample and value under the
// mouse.
#include "signal/Block.h"
#include "signal/PlotDraw.h"
#include "signal/PlotGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "tests/support/RecordingCanvas.h"
#include "tests/support/Signals.h"

namespace {

// Text 10 pixels tall: margin 14; a 200-pixel rect has a 172-pixel plot area.
constexpr int kMargin = 14;
const CanvasRect kRect{0, 0, 300, 200};

RecordingCanvas DrawBlock(const Block& b, double low, double high, CanvasRect rect = kRect) {
    RecordingCanvas canvas;
    b.Draw(canvas, rect, low, high, 10, 10);
    return canvas;
}

TEST(BlockDraw, FourSamplesArePointsWithCirclesZeroLineAndLabels) {
    Block b;
    Assign(b, {0, 1, 0, -1});
    const RecordingCanvas c = DrawBlock(b, -1, 1);

    // ys = 172 / 2 = 86: y(1) = 14, y(0) = 100, y(-1) = 186.
    const std::vector<CanvasRect> curve{
        {0, 100, 100, 14}, {100, 14, 200, 100}, {200, 100, 300, 186}};
    std::vector<CanvasRect> drawn;
    for (const CanvasOp& op : c.Lines(kBlack))
        drawn.push_back(op.rect);
    EXPECT_EQ(curve, drawn);

    const std::vector<CanvasOp> circles = c.Only(CanvasOp::kEllipse);
    ASSERT_EQ(4u, circles.size());
    const int xs[] = {0, 100, 200, 300}, ys[] = {100, 14, 100, 186};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ((CanvasRect{xs[k] - 2, ys[k] - 2, xs[k] + 2, ys[k] + 2}), circles[k].rect);
        EXPECT_EQ(kWhite, circles[k].brush);
        EXPECT_EQ(kBlack, circles[k].pen);
    }

    const std::vector<CanvasOp> zero = c.Lines(kGray);
    ASSERT_EQ(1u, zero.size());
    EXPECT_EQ((CanvasRect{0, kMargin + 172 / 2, 300, kMargin + 172 / 2}), zero[0].rect);

    const std::vector<CanvasOp> texts = c.Only(CanvasOp::kText);
    ASSERT_EQ(2u, texts.size());
    EXPECT_EQ("1", texts[0].text);
    EXPECT_EQ((CanvasRect{5, 2, 5, 2}), texts[0].rect);
    EXPECT_EQ("-1", texts[1].text);
    EXPECT_EQ((CanvasRect{5, 200 - kMargin + 2, 5, 200 - kMargin + 2}), texts[1].rect);
}

TEST(BlockDraw, BackgroundFrameGridAndMarginStrips) {
    Block b;
    Assign(b, {0, 1, 0, -1});
    const RecordingCanvas c = DrawBlock(b, -1, 1);

    const std::vector<CanvasOp> fills = c.Only(CanvasOp::kFill);
    ASSERT_EQ(3u, fills.size());
    EXPECT_EQ(kRect, fills[0].rect);
    EXPECT_EQ((CanvasRect{0, 0, 300, kMargin}), fills[1].rect);
    EXPECT_EQ((CanvasRect{0, 200 - kMargin + 1, 300, 200}), fills[2].rect);
    for (const CanvasOp& f : fills)
        EXPECT_EQ(kWhite, f.brush);
    // The strips come after the curve, so that they erase what strayed out.
    EXPECT_EQ(CanvasOp::kFill, c.ops[c.ops.size() - 3].kind);

    const std::vector<CanvasOp> frames = c.Only(CanvasOp::kFrame);
    ASSERT_EQ(1u, frames.size());
    EXPECT_EQ((CanvasRect{0, kMargin, 300, 200 - kMargin}), frames[0].rect);
    EXPECT_EQ(kSilver, frames[0].brush);

    const std::vector<CanvasOp> grid = c.Lines(kGray, PenStyle::psDot);
    ASSERT_EQ(18u, grid.size());
    // Rows at truncate(172 / 10 * i) + 14, columns at truncate(300 / 10 * j).
    for (int i = 1; i <= 9; ++i) {
        const int y = static_cast<int>(17.2 * i) + kMargin;
        EXPECT_EQ((CanvasRect{0, y, 300, y}), grid[i - 1].rect) << "row " << i;
        EXPECT_EQ((CanvasRect{30 * i, kMargin, 30 * i, 200 - kMargin}), grid[8 + i].rect);
    }
}

TEST(BlockDraw, ZeroLineOnlyWhenZeroIsStrictlyInside) {
    struct Case {
        double low, high;
        int y; // -1: no zero line
    } cases[] = {
        {0, 5, -1}, {-5, 0, -1}, {1, 5, -1}, {-5, 5, kMargin + 86}, {-1, 3, kMargin + 129}};
    Block b;
    Assign(b, {1, 2});
    for (const Case& k : cases) {
        const std::vector<CanvasOp> zero = DrawBlock(b, k.low, k.high).Lines(kGray);
        if (k.y < 0) {
            EXPECT_TRUE(zero.empty()) << k.low << " .. " << k.high;
        } else {
            ASSERT_EQ(1u, zero.size()) << k.low << " .. " << k.high;
            EXPECT_EQ(k.y, zero[0].rect.top);
        }
    }
}

// More samples than columns (and as many): one stroke per column, each at
// least a pixel long, touching its neighbours through the shared boundary
// sample, reaching the extremes wherever they lie.
TEST(BlockDraw, LongSignalsAreOneStrokePerColumn) {
    for (int n : {300, 10000, 100003}) {
        Block b;
        Assign(b, std::vector<double>(n, 0.0));
        for (int k = 0; k < n; ++k)
            b.At(k) = std::sin(k * 0.01) * 3;
        b.At(0) = 5;
        b.At(n - 1) = -5;
        const std::vector<CanvasOp> strokes = DrawBlock(b, -5, 5).Lines(kBlack);
        ASSERT_EQ(300u, strokes.size()) << n;
        for (int c = 0; c < 300; ++c) {
            const CanvasRect& s = strokes[c].rect;
            EXPECT_EQ(c, s.left);
            EXPECT_EQ(c, s.right);
            EXPECT_GE(s.bottom - s.top, 1) << "column " << c;
            if (c > 0) {
                const CanvasRect& prev = strokes[c - 1].rect;
                EXPECT_LE(std::max(prev.top, s.top), std::min(prev.bottom, s.bottom))
                    << "gap before column " << c << " of " << n;
            }
        }
        EXPECT_EQ(kMargin, strokes.front().rect.top) << n;
        EXPECT_EQ(200 - kMargin, strokes.back().rect.bottom) << n;
        EXPECT_TRUE(DrawBlock(b, -5, 5).Only(CanvasOp::kEllipse).empty());
    }
}

TEST(BlockDraw, PowerSpectrumShowsItsFirstHalf) {
    Block b;
    Assign(b, {1, 2, 3, 4, 1000, 1000, 1000, 1000});
    b.Domain() = dmPower;
    const std::vector<CanvasOp> curve = DrawBlock(b, 0, 4).Lines(kBlack);
    ASSERT_EQ(3u, curve.size());
    EXPECT_EQ(300, curve.back().rect.right);
    EXPECT_EQ(kMargin, curve.back().rect.bottom);
}

TEST(BlockDraw, NonFiniteSamplesStayInsideThePixelRange) {
    Block b;
    Assign(b, {0, std::numeric_limits<double>::infinity(), std::nan(""), -1});
    for (const CanvasOp& op : DrawBlock(b, -1, 1).Lines(kBlack)) {
        EXPECT_LE(std::abs(op.rect.top), 1 << 24);
        EXPECT_LE(std::abs(op.rect.bottom), 1 << 24);
    }
}

TEST(BlockDraw, HugeRangesKeepTheCurveInPlace) {
    // 172 / 2e300 pixels per unit is below single precision's range.
    Block b;
    Assign(b, {0, 1e300, 0, -1e300});
    const std::vector<CanvasOp> curve = DrawBlock(b, -1e300, 1e300).Lines(kBlack);
    ASSERT_EQ(3u, curve.size());
    EXPECT_EQ((CanvasRect{0, 100, 100, 14}), curve[0].rect);
    EXPECT_EQ((CanvasRect{200, 100, 300, 186}), curve[2].rect);
}

// A one-hour recording is far beyond what single precision counts: 10^8
// samples, the first half 1 and the second 0, must draw the step in the
// middle, and a click anywhere must pick the sample under it.
class LongSignal : public ::testing::Test {
protected:
    static constexpr int kSize = 100000000;
    static void SetUpTestSuite() {
        s_pBlock = new Block(kSize);
        std::fill(s_pBlock->Data(), s_pBlock->Data() + kSize / 2, 1.0);
    }
    static void TearDownTestSuite() {
        delete s_pBlock;
        s_pBlock = nullptr;
    }
    static Block* s_pBlock;
};
Block* LongSignal::s_pBlock = nullptr;

TEST_F(LongSignal, DrawsBothHalves) {
    const CanvasRect rect{0, 0, 1000, 200};
    const std::vector<CanvasOp> strokes = DrawBlock(*s_pBlock, -1, 1, rect).Lines(kBlack);
    ASSERT_EQ(1000u, strokes.size());
    // y(1) = 14, y(0) = 100; column 499 ends on sample 5 * 10^7, the first 0.
    for (int c = 0; c < 1000; ++c) {
        const CanvasRect& s = strokes[c].rect;
        const CanvasRect expected = c < 499    ? CanvasRect{c, 14, c, 15}
                                    : c == 499 ? CanvasRect{c, 14, c, 100}
                                               : CanvasRect{c, 100, c, 101};
        ASSERT_EQ(expected, s) << "column " << c;
    }
}

TEST_F(LongSignal, ClicksAndMarkersReachEverySample) {
    struct Case {
        int x, index;
    } cases[] = {{0, 0},          {1, 100000},     {499, 49900000},  {500, 50000000},
                 {750, 75000000}, {999, 99900000}, {1000, kSize - 1}};
    const CanvasRect rect{0, 0, 1000, 200};
    for (const Case& k : cases) {
        EXPECT_EQ(k.index, SampleIndexAt(k.x, 1000, kSize)) << k.x;
        // The marker of the picked sample sits in the clicked column.
        const PlotPoint p = MarkerPosition(*s_pBlock, k.index, rect, kMargin, {-1, 1});
        EXPECT_EQ(k.x, p.x) << k.x;
        EXPECT_EQ(k.index < kSize / 2 ? 14 : 100, p.y) << k.x;
    }
}

// The columns of a stroke plot cover the span without gaps, on both sides
// of the step from single-precision to exact boundaries.
TEST(PlotGeometry, ColumnsCoverTheSpan) {
    for (int steps : {299, 10000, (1 << 24) - 1, 1 << 24, 2000000000}) {
        for (int first : {0, 12345}) {
            const PlotSpan span{first, first + steps};
            int previous = first;
            for (int c = 0; c < 300; ++c) {
                const int e = ColumnEnd(c, 300, span);
                ASSERT_GE(e, previous) << steps << " column " << c;
                ASSERT_LE(e, span.last);
                previous = e;
            }
            // The single-precision scale may end a sample short of the
            // last; the exact rule reaches it.
            EXPECT_LE(span.last - previous, steps < (1 << 24) ? 1 : 0) << steps;
        }
    }
    // The exact rule: the sample nearest to the column's right edge.
    EXPECT_EQ(50000000, ColumnEnd(499, 1000, {0, 99999999}));
    EXPECT_EQ(100000, ColumnEnd(0, 1000, {0, 99999999}));
}

// Column c of a stroke plot ends at the sample nearest to (c + 1) / xs, with
// xs = W / L in single precision and the quotient exact: the largest k with
// (k - 1/2) * xs <= c + 1 (exact in double: 2k - 1 and xs have 25 and 24
// bits). A single sample raised to 1 shows which strokes reach it: those of
// the columns from whose start to whose end it lies.
TEST(BlockDraw, ColumnBoundariesFollowTheExactQuotient) {
    struct Case {
        int width;
        int samples;
    };
    for (const Case c : {Case{320, 5000}, Case{300, 10000}, Case{640, 3001}, Case{997, 20000}}) {
        const int last = c.samples - 1;
        const double xs =
            static_cast<double>(static_cast<float>(c.width) / static_cast<float>(last));
        std::vector<int> ends;
        for (int col = 0; col < c.width; ++col) {
            int k = static_cast<int>((col + 1) / xs) + 1;
            while ((2.0 * k - 1) * xs > 2.0 * (col + 1))
                --k;
            ends.push_back(std::min(k, last));
        }
        Block b;
        Assign(b, std::vector<double>(static_cast<size_t>(c.samples), 0.0));
        for (int col = 0; col + 1 < c.width; ++col) {
            for (const int spike : {ends[col], ends[col] + 1}) {
                if (spike > last)
                    continue;
                b.At(spike) = 1;
                const std::vector<CanvasOp> strokes =
                    DrawBlock(b, -1, 1, {0, 0, c.width, 200}).Lines(kBlack);
                b.At(spike) = 0;
                ASSERT_EQ(static_cast<size_t>(c.width), strokes.size());
                const bool reaches = strokes[col].rect.top == kMargin;
                const bool nextReaches = strokes[col + 1].rect.top == kMargin;
                ASSERT_EQ(spike == ends[col], reaches)
                    << c.width << " x " << c.samples << " column " << col << " sample " << spike;
                ASSERT_TRUE(nextReaches) << c.width << " x " << c.samples << " column " << col + 1
                                         << " sample " << spike;
            }
        }
    }
}

TEST(PlotDraw, FrameAloneHasNoCurveAndNoLabels) {
    RecordingCanvas c;
    EXPECT_EQ(kMargin, DrawPlotFrame(c, kRect, 10, 10));
    EXPECT_EQ(18u, c.Lines(kGray, PenStyle::psDot).size());
    EXPECT_TRUE(c.Lines(kBlack).empty());
    EXPECT_TRUE(c.Only(CanvasOp::kText).empty());
}

TEST(PlotDraw, CrossIsTwoXorStrokesAndRestoresThePenMode) {
    RecordingCanvas c;
    DrawCross(c, 50, 60);
    const std::vector<CanvasOp> lines = c.Lines(kYellow);
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ((CanvasRect{50, 50, 50, 70}), lines[0].rect);
    EXPECT_EQ((CanvasRect{40, 60, 60, 60}), lines[1].rect);
    for (const CanvasOp& op : lines)
        EXPECT_EQ(PenMode::pmXor, op.mode);
    EXPECT_EQ(PenMode::pmCopy, c.GetPenMode());
}

TEST(PlotGeometry, AutoRange) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::vector<double> samples;
        TDomain domain;
        double low, high;
    } cases[] = {
        {{2, 5, 3}, dmTime, 0, 5},          {{0, 5}, dmTime, -5, 5},
        {{-2, -5}, dmTime, -5, 0},          {{-2, 5}, dmTime, -5, 5},
        {{0, 0, 0}, dmTime, -1, 1},         {{7}, dmTime, 0, 7},
        {{1, 2, -100, 100}, dmPower, 0, 2}, {{1, inf, -2}, dmTime, -2, 2},
        {{std::nan(""), 3}, dmTime, 0, 3},  {{inf, -inf}, dmTime, -1, 1},
    };
    for (const Case& k : cases) {
        Block b;
        Assign(b, k.samples);
        b.Domain() = k.domain;
        const PlotRange r = AutoRange(b);
        EXPECT_EQ(k.low, r.low) << ::testing::PrintToString(k.samples);
        EXPECT_EQ(k.high, r.high) << ::testing::PrintToString(k.samples);
    }
}

TEST(PlotGeometry, SampleUnderTheMouse) {
    struct Case {
        int x, width, n, index;
    } cases[] = {
        {160, 300, 4, 2}, {240, 300, 4, 3}, {0, 300, 4, 0},       {299, 300, 4, 3},
        {-5, 300, 4, 0},  {400, 300, 4, 3}, {299, 300, 512, 510}, {300, 300, 512, 511},
    };
    for (const Case& k : cases)
        EXPECT_EQ(k.index, SampleIndexAt(k.x, k.width, k.n)) << k.x << " of " << k.width;

    Block spectrum(1024);
    spectrum.Domain() = dmPower;
    EXPECT_EQ(512, PlotSampleCount(spectrum));
}

TEST(PlotGeometry, MarkerFollowsTheDrawnCurve) {
    Block b;
    Assign(b, {0, 1, 0, -1});
    const PlotRange r{-1, 1};
    EXPECT_EQ((PlotPoint{200, 100}), MarkerPosition(b, 2, kRect, kMargin, r));
    EXPECT_EQ((PlotPoint{300, 186}), MarkerPosition(b, 3, kRect, kMargin, r));
    EXPECT_EQ((PlotPoint{300, 186}), MarkerPosition(b, 5000, kRect, kMargin, r));
    EXPECT_EQ((PlotPoint{100, 14}), MarkerPosition(b, 1, kRect, kMargin, r));
    EXPECT_EQ((PlotPoint{0, 100}), MarkerPosition(b, -3, kRect, kMargin, r));
    // An empty range puts the marker at half height.
    EXPECT_EQ((PlotPoint{100, 100}), MarkerPosition(b, 1, kRect, kMargin, {0, 0}));
}

TEST(PlotGeometry, ValueUnderTheMouse) {
    const PlotRange r{-1, 1};
    EXPECT_DOUBLE_EQ(1 + kMargin * 2.0 / 172, ValueAt(0, 200, kMargin, r));
    EXPECT_DOUBLE_EQ(1, ValueAt(kMargin, 200, kMargin, r));
    EXPECT_DOUBLE_EQ(0, ValueAt(kMargin + 86, 200, kMargin, r));
    EXPECT_DOUBLE_EQ(-1, ValueAt(200 - kMargin, 200, kMargin, r));
    EXPECT_TRUE(std::isfinite(ValueAt(5, 20, kMargin, r)));
}

} // namespace
