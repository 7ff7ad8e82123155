/*
 * Surrounds a paint box with rulers, menu actions and mouse input, and keeps which part of the
 * abscissa is shown, in which kind of view and with which selection. Each drawing or reading call
 * that is given a block first goes through Prepare, which brings the series, the kind and the
 * visible span in line with that block; the rest of the call then reads that shared state. Input
 * comes in through the event filter, which turns wheel and drags into a new span or selection;
 * SetSpan invalidates the paint box, and the next Draw sets the rulers before it draws the curve.
 * Helpers such as Duration and UpdateRulers do not prepare anything themselves, so they may run
 * only after Prepare.
 */
#include "ui/signal/SignalPlot.h"

#include "platform/Errors.h"
#include "platform/Numbers.h"
#include "signal/Block.h"
#include "signal/PlotDraw.h"
#include "signal/PlotTracks.h"
#include "signal/PlotView.h"
#include "ui/common/ErrorDisplay.h"
#include "ui/common/Forms.h"
#include "ui/common/OptionsForm.h"
#include "ui/signal/PictureFile.h"
#include "ui/signal/PlotWidget.h"
#include "ui/signal/QtText.h"
#include "ui/signal/RulerWidget.h"

#include <QAction>
#include <QActionGroup>
#include <QBuffer>
#include <QGridLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QSvgGenerator>
#include <QWheelEvent>

#include <cmath>

namespace {

// One wheel notch: zoom by this factor, or pan by this share of the width.
constexpr double kZoomPerNotch = 1.25;
constexpr double kPanPerNotch = 0.1;

// The abscissa's notation: the options' time format for time units (a
// clock's for long signals in seconds, when chosen), the frequency format
// for "Hz", whichever is shorter otherwise.
TRulerWidget::Notation AbscissaNotation(const std::string& unit, double duration) {
    const bool time = unit == "sec" || unit == "s" || unit == "ms";
    const bool frequency = unit == "Hz";
    const bool clock = UsesClockTime(unit, duration);
    // The three flags are fixed here, but OptionsForm is read at each call, so a changed option
    // counts at the ruler's next layout without a new function being set.
    return [time, frequency, clock] {
        // Clock is tested before time because a long signal in seconds can satisfy both. Without
        // an options form all three tests fail and the notation is tnAuto.
        if (OptionsForm != nullptr && clock && OptionsForm->ClockTimes())
            return TTickNotation::tnClock;
        if (OptionsForm != nullptr && time)
            return OptionsForm->Notation(TOptionsForm::TNumberGroup::ngTime);
        if (OptionsForm != nullptr && frequency)
            return OptionsForm->Notation(TOptionsForm::TNumberGroup::ngFrequency);
        return TTickNotation::tnAuto;
    };
}

} // namespace

// Builds the child widgets and actions, all owned through their Qt parent, and connects them last,
// so that setting the initial check marks calls no handler.
TSignalPlot::TSignalPlot(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("SignalPlot"));
    PaintBox = new TPlotWidget(this);
    PaintBox->installEventFilter(this);
    XRuler = new TRulerWidget(Qt::Horizontal, this);
    XRuler->setObjectName(QStringLiteral("XRuler"));
    YRuler = new TRulerWidget(Qt::Vertical, this);
    YRuler->setObjectName(QStringLiteral("YRuler"));
    m_pCorner = new QWidget(this);
    m_pCorner->setAutoFillBackground(true);
    m_pBand = new QRubberBand(QRubberBand::Rectangle, PaintBox);
    m_pShade = new QWidget(PaintBox);
    m_pShade->setObjectName(QStringLiteral("SelectionShade"));
    // The shade lies on top of the paint box; without this attribute it would take the presses and
    // moves over the selection, and the event filter would not see them as the paint box's.
    m_pShade->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_pShade->setAutoFillBackground(true);
    QPalette shade = m_pShade->palette();
    // The alpha of 56 out of 255 lets the curve show through.
    shade.setColor(QPalette::Window, QColor(0, 96, 224, 56));
    m_pShade->setPalette(shade);
    m_pShade->hide();

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->addWidget(YRuler, 0, 0);
    grid->addWidget(PaintBox, 0, 1);
    grid->addWidget(m_pCorner, 1, 0);
    grid->addWidget(XRuler, 1, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(0, 1);

    FitAction = new QAction(QStringLiteral("Fit"), this);
    FitAction->setShortcut(QKeySequence(Qt::Key_Home));
    FitAction->setShortcutContext(Qt::WindowShortcut);
    // A QAction's shortcut works only once the action belongs to a widget; adding it here makes
    // Home work without the pop-up menu being opened.
    addAction(FitAction);
    FitValuesAction = new QAction(QStringLiteral("Fit values to view"), this);
    FitValuesAction->setCheckable(true);
    RulersAction = new QAction(QStringLiteral("Rulers"), this);
    RulersAction->setCheckable(true);
    RulersAction->setChecked(true);
    MagnitudeAction = new QAction(QStringLiteral("Magnitude"), this);
    MagnitudeDbAction = new QAction(QStringLiteral("Magnitude (dB)"), this);
    m_pKinds = new QActionGroup(this);
    // Optional exclusion lets the user uncheck the checked item. Neither item checked is a valid
    // state: it stands for the plain samples, as ChooseKind reads it.
    m_pKinds->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (QAction* a : {MagnitudeAction, MagnitudeDbAction}) {
        a->setCheckable(true);
        a->setEnabled(false);
        m_pKinds->addAction(a);
    }
    SavePictureAction = new QAction(QStringLiteral("Save picture..."), this);
    ZoomSelectionAction = new QAction(QStringLiteral("Zoom to selection"), this);
    ZoomSelectionAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    ZoomSelectionAction->setShortcutContext(Qt::WindowShortcut);
    ZoomSelectionAction->setEnabled(false);
    addAction(ZoomSelectionAction);
    PlaySelectionAction = new QAction(QStringLiteral("Play selection"), this);
    PlaySelectionAction->setEnabled(false);
    TracksAction = new QAction(QStringLiteral("Signals stacked"), this);
    TracksAction->setCheckable(true);

    auto handle = [this](auto method) {
        return [this, method] { RunHandler(this, [&] { (this->*method)(); }); };
    };
    connect(FitAction, &QAction::triggered, this, handle(&TSignalPlot::Fit));
    connect(FitValuesAction, &QAction::triggered, PaintBox, &TPlotWidget::Invalidate);
    connect(RulersAction, &QAction::toggled, this, &TSignalPlot::SetRulersShown);
    // The group's triggered signal comes from the user's choice and not from setChecked, so
    // Prepare can clear the check marks without running ChooseKind.
    connect(m_pKinds, &QActionGroup::triggered, this, handle(&TSignalPlot::ChooseKind));
    connect(SavePictureAction, &QAction::triggered, this, handle(&TSignalPlot::SavePicture));
    connect(ZoomSelectionAction, &QAction::triggered, this, handle(&TSignalPlot::ZoomToSelection));
    connect(TracksAction, &QAction::toggled, PaintBox, &TPlotWidget::Invalidate);
}

TSignalPlot::~TSignalPlot() = default;

QList<QAction*> TSignalPlot::MenuActions() const {
    return {FitAction,           FitValuesAction,     RulersAction,
            MagnitudeAction,     MagnitudeDbAction,   TracksAction,
            ZoomSelectionAction, PlaySelectionAction, SavePictureAction};
}

void TSignalPlot::UpdateSelectionActions() {
    ZoomSelectionAction->setEnabled(m_Selection.has_value());
    PlaySelectionAction->setEnabled(m_Selection.has_value());
}

// The member, the actions and the shade are updated before the signal goes out, so a listener that
// asks Selection() gets the new value. The signal is sent even when the selection is the same as
// before.
void TSignalPlot::SetSelection(std::optional<TSampleRange> selection) {
    m_Selection = selection;
    UpdateSelectionActions();
    ShowShade(selection);
    emit SelectionChanged();
}

// Hides the shade without touching m_Selection, so a selection that is out of view or covered by a
// magnitude view is shaded again when the view allows it. The range counts samples, which is why
// other kinds show none.
void TSignalPlot::ShowShade(std::optional<TSampleRange> range) {
    int left = 0;
    int right = 0;
    if (!range || m_eKind != TPlotKind::pkSamples || m_iSpanCount < 2 ||
        !RangeColumns(*range, m_Span, std::max(PaintBox->width(), 1), left, right)) {
        m_pShade->hide();
        return;
    }
    // Both columns belong to the range, hence the added one: left 10 and right 14 give a shade 5
    // pixels wide.
    m_pShade->setGeometry(left, 0, right - left + 1, PaintBox->height());
    m_pShade->show();
}

void TSignalPlot::ZoomToSelection() {
    if (m_Selection && m_iSpanCount >= 2)
        SetSpan(SpanOfRange(*m_Selection, m_iSpanCount));
}

// Leaves m_Span alone: if the new samples are as many as the old, the zoom stays, otherwise
// Prepare resets it at the next use. It does not ask for a repaint itself.
void TSignalPlot::SignalChanged() {
    m_Series.Reset();
    for (TPlotSeries& series : m_TrackSeries)
        series.Reset();
    emit SamplesChanged();
}

// The filter casts what it watches to QWidget and takes the pointer's position relative to that
// widget's own width, so a shared widget must show the same span across its full width.
void TSignalPlot::ShareInput(QWidget* widget) {
    m_Shared.append(widget);
    widget->installEventFilter(this);
}

void TSignalPlot::DrawTracks(ICanvas& canvas, const CanvasRect& rect,
                             const std::vector<Track>& tracks, const Block& current,
                             const std::string& currentName) {
    // The current block decides the time axis; from and to are read only after its series and span
    // are up to date.
    Prepare(current);
    const double from = m_Series.Abscissa(m_Span.first);
    const double to = m_Series.Abscissa(m_Span.last);
    XRuler->SetNotation(AbscissaNotation(m_Series.Unit(), Duration()));
    XRuler->SetScale(from, to, rect.left, rect.right, Q(m_Series.Unit()));
    // Each track is scaled to its own range, so no single value ruler would fit them all.
    YRuler->ClearScale();
    canvas.SetBrushColor(kWhite);
    canvas.FillRect(rect.left, rect.top, rect.right, rect.bottom);
    const std::vector<CanvasRect> rects = TrackRects(rect, static_cast<int>(tracks.size()));
    // Grows but never shrinks, so the series of higher tracks are kept when fewer are drawn for a
    // while. Each series is tied to a track's position, and Use is told the block anew at each
    // drawing.
    m_TrackSeries.resize(std::max(m_TrackSeries.size(), tracks.size()));
    const int margin = PlotMargin(canvas);
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const auto& [name, block] = tracks[i];
        const CanvasRect& box = rects[i];
        TPlotSeries& series = m_TrackSeries[i];
        series.Use(*block, TPlotKind::pkSamples);
        // Converts the common times into this block's own sample indices, as start and interval
        // may differ between tracks. Without a span the track shows only its frame and name.
        const std::optional<PlotSpan> span =
            TrackSpan(from, to, block->Start(), block->Interval(), series.Count());
        // The curve over the times it has; a track too low for its margins
        // shows its frame only.
        DrawPlotFrame(canvas, box, kPlotGridCells, 4);
        if (span && box.Height() > 3 * margin)
            DrawPlot(canvas,
                     TrackCurveRect(box, from, to, series.Abscissa(span->first),
                                    series.Abscissa(span->last)),
                     series.Range(), kPlotGridCells, 4, series.Values(), *span, &series.Summary());
        // The name is written after the curve so that the curve does not cover it.
        canvas.SetPenColor(kBlack);
        canvas.TextOut(box.left + box.Width() / 2, box.top + 2,
                       name == currentName ? name + "  (current)" : name);
    }
}

// Must run before anything reads m_Series, m_Span or m_bSplit for a block. The kind is settled
// first, because the number of values depends on it and that number decides whether the span is
// kept.
void TSignalPlot::Prepare(const Block& b) {
    const bool spectrum = PlotKindApplies(b, TPlotKind::pkMagnitude);
    MagnitudeAction->setEnabled(spectrum);
    MagnitudeDbAction->setEnabled(spectrum);
    // A block that has no such view, for example after a spectrum was replaced by a plain signal,
    // falls back to its samples. Both check marks are cleared so that the menu agrees with
    // m_eKind.
    if (!PlotKindApplies(b, m_eKind)) {
        m_eKind = TPlotKind::pkSamples;
        MagnitudeAction->setChecked(false);
        MagnitudeDbAction->setChecked(false);
    }
    m_Series.Use(b, m_eKind);
    m_bSplit = ShowsSplitLayout(b, m_eKind);
    // Only a changed count resets the view: going from 1000 to 800 values gives the span 0 to 799,
    // while another block of 1000 values keeps the zoom. With no value or one, the span is 0 to 0.
    if (m_Series.Count() != m_iSpanCount) {
        m_iSpanCount = m_Series.Count();
        m_Span = {0, std::max(m_iSpanCount - 1, 0)};
    }
}

PlotRange TSignalPlot::Draw(ICanvas& canvas, const CanvasRect& rect, const Block& b) {
    Prepare(b);
    // The range of the visible part is used only when the option is on and the view is zoomed;
    // otherwise the vertical scale stays that of the whole signal while panning.
    const bool fit = FitValuesAction->isChecked() && m_Span != PlotSpan{0, m_iSpanCount - 1};
    const PlotRange range = fit ? m_Series.Range(m_Span) : m_Series.Range();
    // Must come before the ticks are read below, since Ticks() and Step() answer for the scale set
    // last.
    UpdateRulers(rect, PlotMargin(canvas), range);
    // With the rulers shown, the grid lies on their ticks.
    TPlotGridLines lines;
    // The visibility of one ruler stands for both, because SetRulersShown switches them together.
    if (XRuler->isVisible()) {
        for (const TRulerWidget::Tick& t : XRuler->Ticks())
            lines.xs.push_back(t.pixel);
        for (const TRulerWidget::Tick& t : YRuler->Ticks())
            lines.ys.push_back(t.pixel);
        // The range's ends with two digits more than the value ruler's step.
        const double step = YRuler->Step() / 100;
        lines.high = StepLabel(range.high, step, TTickNotation::tnAuto);
        lines.low = StepLabel(range.low, step, TTickNotation::tnAuto);
    }
    DrawPlot(canvas, rect, range, kPlotGridCells, kPlotGridCells, m_Series.Values(), m_Span,
             &m_Series.Summary(), XRuler->isVisible() ? &lines : nullptr);
    // The shade follows the view and the box's size.
    if (m_eDrag != TDrag::dgRange)
        ShowShade(m_Selection);
    return range;
}

void TSignalPlot::DrawNothing() {
    XRuler->ClearScale();
    YRuler->ClearScale();
}

void TSignalPlot::UpdateRulers(const CanvasRect& rect, int margin, PlotRange range) {
    XRuler->SetNotation(AbscissaNotation(m_Series.Unit(), Duration()));
    if (m_bSplit) {
        // A spectrum in the split layout: samples 0 .. N/2 are the real parts
        // of bins 0 .. N/2, samples N/2 + k the imaginary parts of bins k.
        const int half = m_iSpanCount / 2;
        const double perSample =
            static_cast<double>(rect.Width()) / std::max(1, m_Span.last - m_Span.first);
        auto pixel = [&](int k) {
            return rect.left + static_cast<int>(std::lround((k - m_Span.first) * perSample));
        };
        QList<TRulerWidget::Segment> halves;
        // The visible span is cut at the middle. A half with fewer than two visible values gets no
        // segment, as the strict comparisons below require two different ends: a span of 4 to 7
        // yields "Im" alone.
        const int realLast = std::min(m_Span.last, half);
        if (m_Span.first < realLast)
            halves.append({m_Series.Abscissa(m_Span.first), m_Series.Abscissa(realLast),
                           pixel(m_Span.first), pixel(realLast), QStringLiteral("Re")});
        const int imagFirst = std::max(m_Span.first, half + 1);
        if (imagFirst < m_Span.last)
            halves.append({m_Series.Abscissa(imagFirst - half),
                           m_Series.Abscissa(m_Span.last - half), pixel(imagFirst),
                           pixel(m_Span.last), QStringLiteral("Im")});
        XRuler->SetSegments(halves, Q(m_Series.Unit()));
    } else {
        XRuler->SetScale(m_Series.Abscissa(m_Span.first), m_Series.Abscissa(m_Span.last), rect.left,
                         rect.right, Q(m_Series.Unit()));
    }
    // The high value comes first because pixels count downwards from the top.
    YRuler->SetScale(range.high, range.low, rect.top + margin, rect.bottom - margin,
                     m_eKind == TPlotKind::pkMagnitudeDb ? QStringLiteral("dB") : QString());
}

// Prepares first, so a column is never looked up in the span of a block with another number of
// values. The width is raised to at least 1 for a box that has no size yet.
int TSignalPlot::IndexAt(const Block& b, int x, int width) {
    Prepare(b);
    return SampleIndexAt(x, std::max(width, 1), m_Span);
}

// The rect, margin and range should be those of the last Draw, or the marker will not lie on the
// curve. When it returns false, point is left as it was.
bool TSignalPlot::MarkerAt(const Block& b, int index, const CanvasRect& rect, int margin,
                           PlotRange range, PlotPoint& point) {
    Prepare(b);
    if (m_Series.Count() < 2)
        return false;
    const int i = ClampIndex(index, m_Series.Count());
    if (i < m_Span.first || i > m_Span.last)
        return false;
    point = MarkerPosition(m_Series.Values(), i, m_Span, rect, margin, range);
    return true;
}

QString TSignalPlot::Reading(const Block& b, int index) {
    Prepare(b);
    if (m_eKind == TPlotKind::pkSamples)
        return {};
    // The frequency with the digits that tell neighbouring bins apart, the
    // magnitude with two more than the value ruler's step shows.
    const int k = ClampIndex(index, m_Series.Count());
    const double binStep = m_Series.Count() >= 2 ? m_Series.Abscissa(1) - m_Series.Abscissa(0) : 0;
    // The notation function is built and called at once, so the text follows the options as they
    // are now.
    const std::string frequency =
        StepLabel(m_Series.Abscissa(k), std::fabs(binStep), AbscissaNotation(m_Series.Unit(), 0)());
    const std::string value =
        StepLabel(m_Series.Values()[k], YRuler->Step() / 100, TTickNotation::tnAuto);
    return Q("Bin " + std::to_string(k) + ": " + frequency + " " + m_Series.Unit() +
             ", |X| = " + value + (m_eKind == TPlotKind::pkMagnitudeDb ? " dB" : ""));
}

// For samples the index goes to the block as it is, so it must be a valid one; only the magnitude
// views clamp it.
QString TSignalPlot::ValueText(const Block& b, int index) {
    Prepare(b);
    if (m_eKind == TPlotKind::pkSamples)
        return Q(FloatToStr(b.At(index)));
    const double value = m_Series.Values()[ClampIndex(index, m_Series.Count())];
    return Q(FloatToStr(value) + (m_eKind == TPlotKind::pkMagnitudeDb ? " dB" : ""));
}

// Measures the whole signal and not the visible part, so zooming in does not switch the time
// labels between clock and plain notation.
double TSignalPlot::Duration() const {
    return m_iSpanCount >= 2 ? m_Series.Abscissa(m_iSpanCount - 1) - m_Series.Abscissa(0) : 0;
}

// The new format may need labels of another size, so the layout is told to ask for the size hints
// again besides the repaint. The notation itself needs no setting, as the rulers ask for it at
// each layout.
void TSignalPlot::FormatsChanged() {
    for (TRulerWidget* ruler : {XRuler, YRuler}) {
        ruler->updateGeometry();
        ruler->update();
    }
}

// The common way for zoom, pan and Fit to change the view. An equal span returns early, which
// saves repaints when a drag moves by less than a sample or the view is already at its end.
void TSignalPlot::SetSpan(PlotSpan span) {
    if (span == m_Span)
        return;
    m_Span = span;
    ShowShade(m_Selection);
    PaintBox->Invalidate();
}

void TSignalPlot::Fit() {
    if (m_iSpanCount >= 2)
        SetSpan({0, m_iSpanCount - 1});
}

// Leaves the span to Prepare, which resets it at the next drawing if the new view has another
// number of values.
void TSignalPlot::ChooseKind() {
    m_eKind = MagnitudeDbAction->isChecked() ? TPlotKind::pkMagnitudeDb
              : MagnitudeAction->isChecked() ? TPlotKind::pkMagnitude
                                             : TPlotKind::pkSamples;
    PaintBox->Invalidate();
    emit KindChanged();
}

void TSignalPlot::SetRulersShown(bool shown) {
    XRuler->setVisible(shown);
    YRuler->setVisible(shown);
    m_pCorner->setVisible(shown);
}

// Handles input for the paint box and the shared widgets alike. Returning true keeps the event
// from the widget; returning false lets its own handlers see it too.
bool TSignalPlot::eventFilter(QObject* watched, QEvent* event) {
    if ((watched != PaintBox && !m_Shared.contains(watched)) || m_iSpanCount < 2)
        return QWidget::eventFilter(watched, event);
    auto* box = static_cast<QWidget*>(watched);
    const int width = std::max(box->width(), 1);
    switch (event->type()) {
    case QEvent::Wheel: {
        auto* wheel = static_cast<QWheelEvent*>(event);
        // Qt reports 120 for one notch of a usual wheel; finer devices give fractions, which zoom
        // and pan by smaller amounts.
        const double notches = wheel->angleDelta().y() / 120.0;
        if (wheel->modifiers() & Qt::ControlModifier) {
            const int x = static_cast<int>(wheel->position().x());
            // The factor is a power, so opposite turns cancel out: two notches up give 1.5625, one
            // notch down gives 0.8.
            SetSpan(ZoomSpan(m_Span, m_iSpanCount, x, width, std::pow(kZoomPerNotch, notches)));
        } else {
            const double sideways = wheel->angleDelta().x() / 120.0;
            // One notch up in a box 500 pixels wide gives -50 pixels, the same as a middle-button
            // drag 50 pixels to the right.
            const double pixels = (sideways - notches) * kPanPerNotch * width;
            SetSpan(PanSpan(m_Span, m_iSpanCount, pixels, width));
        }
        return true;
    }
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint p = mouse->position().toPoint();
        if (mouse->button() == Qt::MiddleButton) {
            m_eDrag = TDrag::dgPan;
        } else if (mouse->button() == Qt::LeftButton && (mouse->modifiers() & Qt::ShiftModifier)) {
            m_eDrag = TDrag::dgSelect;
            // The band moves to the widget that was pressed, as its geometry is in its parent's
            // coordinates. Changing the parent hides a widget, so show() must follow.
            m_pBand->setParent(box);
            m_pBand->setGeometry(p.x(), 0, 1, box->height());
            m_pBand->show();
        } else if (mouse->button() == Qt::LeftButton && m_eKind == TPlotKind::pkSamples) {
            // The press also picks the sample under it, as a click does.
            m_eDrag = TDrag::dgRange;
            m_bRangeMoved = false;
            m_iDragX = p.x();
            m_DragSpan = m_Span;
            return false;
        } else {
            return false;
        }
        m_iDragX = p.x();
        // The span at the press is kept, and each move is worked out from it and the pressed
        // column. Starting from the current span instead would add up the whole distance again at
        // each move.
        m_DragSpan = m_Span;
        return true;
    }
    case QEvent::MouseMove: {
        const int x = static_cast<int>(static_cast<QMouseEvent*>(event)->position().x());
        if (m_eDrag == TDrag::dgPan)
            SetSpan(PanSpan(m_DragSpan, m_iSpanCount, m_iDragX - x, width));
        else if (m_eDrag == TDrag::dgSelect)
            m_pBand->setGeometry(std::min(x, m_iDragX), 0, std::abs(x - m_iDragX) + 1,
                                 box->height());
        if (m_eDrag == TDrag::dgRange) {
            // Once the pointer has been 2 pixels away, it stays a drag even if it returns: from
            // 100 to 101 is still a click, 102 makes it a drag, and going back to 100 does not
            // undo that.
            m_bRangeMoved = m_bRangeMoved || std::abs(x - m_iDragX) >= 2;
            if (m_bRangeMoved)
                ShowShade(DragRange(m_DragSpan, m_iDragX, x, width));
        }
        return m_eDrag != TDrag::dgNone;
    }
    case QEvent::MouseButtonRelease: {
        const int x = static_cast<int>(static_cast<QMouseEvent*>(event)->position().x());
        const TDrag drag = m_eDrag;
        // Cleared before the results are applied, so that a repaint or a SelectionChanged listener
        // finds no drag under way and Draw shades the selection again.
        m_eDrag = TDrag::dgNone;
        if (drag == TDrag::dgSelect) {
            m_pBand->hide();
            // A click without a drag zooms nowhere.
            if (std::abs(x - m_iDragX) >= 2)
                SetSpan(SelectSpan(m_DragSpan, m_iSpanCount, m_iDragX, x, width));
        }
        if (drag == TDrag::dgRange) {
            // A click takes the selection away.
            SetSelection(m_bRangeMoved ? std::optional<TSampleRange>(
                                             DragRange(m_DragSpan, m_iDragX, x, width))
                                       : std::nullopt);
            // The release of a plain click goes on to the widget, as its press did; the release of
            // a drag ends here.
            return m_bRangeMoved;
        }
        return drag != TDrag::dgNone;
    }
    default:
        return QWidget::eventFilter(watched, event);
    }
}

void TSignalPlot::SavePicture() {
    SavePictureFile(this, [this](const QString& fileName) { return PictureBytes(fileName); });
}

// Returns the whole file's contents, as SVG for a name ending in ".svg" in any case and as PNG for
// any other name. An empty result means that drawing or encoding failed.
QByteArray TSignalPlot::PictureBytes(const QString& fileName) {
    // The picture as on the screen, without the marker cross: the paint box
    // with the rulers shown, drawn anew (as lines and text into an SVG). It
    // is made in memory and written as any other file.
    QByteArray bytes;
    QBuffer file(&bytes);
    file.open(QIODevice::WriteOnly);
    auto paint = [this](QPainter& painter) {
        // A new QImage holds undefined pixels, so the whole area is filled first; this also covers
        // the corner and the place of hidden rulers.
        painter.fillRect(rect(), palette().window());
        for (TRulerWidget* ruler : {XRuler, YRuler})
            if (ruler->isVisible())
                ruler->render(&painter, ruler->pos());
        // After the shift the paint box's own coordinates apply, so its rect() is the right clip
        // and the curve cannot run into the rulers.
        painter.translate(PaintBox->pos());
        painter.setClipRect(PaintBox->rect());
        PaintBox->PaintOnto(painter);
    };
    if (fileName.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
        QSvgGenerator svg;
        svg.setOutputDevice(&file);
        svg.setSize(size());
        svg.setViewBox(rect());
        svg.setTitle(QStringLiteral("Tondra plot"));
        QPainter painter;
        if (!painter.begin(&svg))
            return {};
        paint(painter);
        // The generator writes its document when the painter ends, so bytes is complete only after
        // this call.
        painter.end();
        return bytes;
    }
    QImage image(size(), QImage::Format_RGB32);
    QPainter painter;
    // The image is null when the widget has an empty size or the memory cannot be had.
    if (image.isNull() || !painter.begin(&image))
        return {};
    paint(painter);
    painter.end();
    if (!image.save(&file, "PNG"))
        return {};
    return bytes;
}
