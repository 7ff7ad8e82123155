#pragma once
// The signal window's plot with what surrounds the paint box: a ruler under
// it and one left of it, the view of the abscissa (zoom and pan), the choice
// between the samples and, for a complex spectrum, its magnitudes, and the
// pop-up items that go with them ("Fit", "Fit values to view", "Rulers",
// "Magnitude", "Magnitude (dB)", "Save picture..."). A picture is saved as
// PNG (the pixels on the screen) or SVG (the same plot drawn as lines and
// text). The window keeps the marker, the selection and the mouse and paint
// handlers; it asks this object what to draw and which sample lies where.
//
// Input on the paint box: Ctrl+wheel zooms around the pointer, the wheel and
// a middle-button drag pan, a Shift+left drag selects a span to zoom to, and
// a plain left drag over the samples selects them (shown shaded; a click
// without a drag takes the selection away; "Zoom to selection" shows it
// whole). Presses also go to the paint box's OnMouseDown. Home ("Fit") shows the
// whole signal again, and the view goes back to the whole signal whenever
// the signal's size (or the chosen view) changes its number of values.
// Main thread only. No signal is kept across events: each call is given
// the block, which the window has just looked up by name.
#include "signal/PlotSelection.h"
#include "signal/PlotSeries.h"

#include <QWidget>

#include <optional>
#include <string>
#include <utility>
#include <vector>

class Block;
class ICanvas;
class QAction;
class QActionGroup;
class QRubberBand;
class TPlotWidget;
class TRulerWidget;
struct CanvasRect;

class TSignalPlot : public QWidget {
    Q_OBJECT
public:
    explicit TSignalPlot(QWidget* parent = nullptr);
    ~TSignalPlot() override;

    TPlotWidget* PaintBox;
    TRulerWidget* XRuler;
    TRulerWidget* YRuler;
    QAction* FitAction;
    QAction* FitValuesAction;
    QAction* RulersAction;
    QAction* MagnitudeAction;
    QAction* MagnitudeDbAction;
    QAction* SavePictureAction;
    QAction* ZoomSelectionAction;
    QAction* PlaySelectionAction;
    // "Signals stacked": every signal (the first kMostTracks) as a track of
    // its own, with its name, on the current signal's time axis and zoom.
    QAction* TracksAction;
    // The items for the plot's pop-up menu, in their order.
    QList<QAction*> MenuActions() const;

    // The samples of the block may have changed: the values and their
    // summary are built again at the next use.
    void SignalChanged();
    // Draws b (at least two values to show) into the paint box's canvas in
    // the current view, sets the rulers, and returns the vertical range.
    PlotRange Draw(ICanvas& canvas, const CanvasRect& rect, const Block& b);
    // The paint box shows no curve: empty rulers.
    void DrawNothing();
    // Draws `tracks` (name and block, at least one) stacked into the paint
    // box's canvas over the times the current view of `current` shows, and
    // sets the time ruler; the value ruler stays empty.
    using Track = std::pair<std::string, const Block*>;
    void DrawTracks(ICanvas& canvas, const CanvasRect& rect, const std::vector<Track>& tracks,
                    const Block& current, const std::string& currentName);

    // The sample (or bin, in a magnitude view) under column x of b's plot,
    // `width` pixels wide.
    int IndexAt(const Block& b, int x, int width);
    // The marker of value `index` (clamped to the values shown) of b's plot;
    // false when it lies outside the visible span.
    bool MarkerAt(const Block& b, int index, const CanvasRect& rect, int margin, PlotRange range,
                  PlotPoint& point);
    // In a magnitude view, what the marker reads at bin `index`
    // ("Bin 3: 24 Hz, |X| = 5"); empty otherwise.
    QString Reading(const Block& b, int index);

    // What the view shows at value `index` of b, as the value field writes
    // it: sample index itself, or in a magnitude view |X_k| of bin `index`
    // (clamped to the bins), followed by " dB" in the dB view.
    QString ValueText(const Block& b, int index);

    PlotSpan Span() const { return m_Span; }
    // The span of b's values in the current view (the whole signal when
    // their number changed).
    PlotSpan SpanFor(const Block& b) {
        Prepare(b);
        return m_Span;
    }
    // Zoom and pan input on `widget` too, which shows the same span at its
    // width (the spectrogram).
    void ShareInput(QWidget* widget);
    // The options' time or frequency format changed: the rulers are
    // labelled anew.
    void FormatsChanged();
    TPlotKind Kind() const { return m_eKind; }

    // The selected samples, if any, of the signal shown; SetSelection
    // shades them and says SelectionChanged (also for none).
    const std::optional<TSampleRange>& Selection() const { return m_Selection; }
    void SetSelection(std::optional<TSampleRange> selection);
    // Zoom to and Play selection enabled only with a selection.
    void UpdateSelectionActions();

signals:
    void SelectionChanged();
    // SignalChanged was called.
    void SamplesChanged();
    // The user chose another view (samples, magnitude, magnitude in dB).
    void KindChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class TDrag { dgNone, dgPan, dgSelect, dgRange };

    // The series of b in the chosen view; the span goes back to the whole
    // signal when the number of values changed.
    void Prepare(const Block& b);
    void SetSpan(PlotSpan span);
    void Fit();
    void ChooseKind();
    void SetRulersShown(bool shown);
    void SavePicture();
    // PNG or SVG by the name's ending; empty when it cannot be drawn.
    QByteArray PictureBytes(const QString& fileName);
    void UpdateRulers(const CanvasRect& rect, int margin, PlotRange range);
    // From the first value's abscissa to the last's.
    double Duration() const;
    // The shade over the selected columns of the view, or none.
    void ShowShade(std::optional<TSampleRange> range);
    void ZoomToSelection();

    TPlotSeries m_Series;
    std::vector<TPlotSeries> m_TrackSeries;
    TPlotKind m_eKind = TPlotKind::pkSamples;
    PlotSpan m_Span{0, 1};
    int m_iSpanCount = 0;
    // A complex spectrum in its split layout: the abscissa's ruler shows the
    // real and the imaginary half, each with its bins' frequencies.
    bool m_bSplit = false;

    QActionGroup* m_pKinds;
    QWidget* m_pCorner;
    QRubberBand* m_pBand;
    TDrag m_eDrag = TDrag::dgNone;
    int m_iDragX = 0;
    PlotSpan m_DragSpan{0, 1};
    QList<QObject*> m_Shared;
    // A left press may become a drag over samples once it moves.
    bool m_bRangeMoved = false;
    std::optional<TSampleRange> m_Selection;
    QWidget* m_pShade;
};
