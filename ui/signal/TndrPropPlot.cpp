// The signal properties window's plot: painting the current signal with its
// marker cross, moving the cross to the selected sample, and the mouse.
#include "ui/signal/TndrProp.h"

#include "platform/Numbers.h"
#include "script/Session.h"
#include "signal/Block.h"
#include "signal/PlotDraw.h"
#include "signal/PlotTracks.h"
#include "ui/common/ErrorDisplay.h"
#include "ui/common/Forms.h"
#include "ui/signal/PlotWidget.h"
#include "ui/signal/QtText.h"
#include "ui/signal/SignalPlot.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QRegion>
#include <QStatusBar>

namespace {

QRect ToQRect(const CanvasRect& r) {
    return QRect(r.left, r.top, r.Width(), r.Height());
}

} // namespace

bool TDataPropForm::ShowsTracks() const {
    return SignalPlot->TracksAction->isChecked() && AppSession().DataManager.Signals().size() >= 2;
}

PlotRange TDataPropForm::ShownRange(const Block& b) const {
    if (const std::optional<PlotRange> painted = m_Marker.RangeOf(SelectedName()))
        return *painted;
    return AutoRange(b);
}

void TDataPropForm::SignalPaintBoxPaint(ICanvas& canvas) {
    const CanvasRect rect = SignalPaintBox->ClientRect();
    // A saved picture shows the plot without the marker cross, and the
    // picture on the screen keeps its own.
    const bool screen = !SignalPaintBox->PaintingPicture();
    if (screen)
        m_Marker.PaintedNothing();
    const Block* b = CurrentBlock();
    if (b == nullptr) {
        canvas.SetBrushColor(kWhite);
        canvas.FillRect(rect.left, rect.top, rect.right, rect.bottom);
        SignalPlot->DrawNothing();
        return;
    }
    if (PlotSampleCount(*b) < 2) {
        // Too short for a curve: the empty plot.
        DrawPlotFrame(canvas, rect, kPlotGridCells, kPlotGridCells);
        SignalPlot->DrawNothing();
        return;
    }
    if (ShowsTracks()) {
        std::vector<TSignalPlot::Track> tracks;
        for (const auto& [name, signal] : AppSession().DataManager.Signals())
            if (static_cast<int>(tracks.size()) < kMostTracks)
                tracks.emplace_back(name, &signal->GetBlock());
        SignalPlot->DrawTracks(canvas, rect, tracks, *b, SelectedName());
        return;
    }
    const PlotRange range = SignalPlot->Draw(canvas, rect, *b);
    if (!screen)
        return;
    m_Marker.Painted(SelectedName(), range);
    DrawMarker(canvas, rect, range, *b);
}

void TDataPropForm::DrawMarker(ICanvas& canvas, const CanvasRect& rect, PlotRange range,
                               const Block& b) {
    if (PlotSampleCount(b) < 2)
        return;
    PlotPoint p;
    // Zoomed away from the selected sample: no cross.
    const int index = SelectedIndex(PlotSampleCount(b));
    // The tracks have no marker: the value scale is each track's own.
    const bool shown = index >= 0 && !ShowsTracks() &&
                       SignalPlot->MarkerAt(b, index, rect, PlotMargin(canvas), range, p);
    m_Marker.MoveTo(canvas, shown ? std::optional<PlotPoint>(p) : std::nullopt);
}

void TDataPropForm::UpdateMarker(const Block& b) {
    const QRect old = ToQRect(m_Marker.Area());
    const bool drawn = SignalPaintBox->Draw([&](ICanvas& canvas) {
        DrawMarker(canvas, SignalPaintBox->ClientRect(), ShownRange(b), b);
    });
    if (drawn)
        SignalPaintBox->update(QRegion(old) + ToQRect(m_Marker.Area()));
}

void TDataPropForm::SignalPaintBoxMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, int x,
                                            int y) {
    if (!AppRunner().SessionFree())
        return;
    const Block* b = CurrentBlock();
    const int w = SignalPaintBox->width();
    if (b != nullptr && w > 0 && PlotSampleCount(*b) >= 1) {
        const int i = SignalPlot->IndexAt(*b, x, w);
        SignCntEdit->setText(QString::number(i));
        const QString reading = SignalPlot->Reading(*b, i);
        if (!reading.isEmpty())
            StatusBar1->showMessage(reading);
        m_bReadingShown = !reading.isEmpty();
        SignValEdit->setText(SignalPlot->ValueText(*b, i));
        SignValEdit->setModified(false);
        UpdateMarker(*b);
        m_dCursorValue = ValueAt(y, SignalPaintBox->height(),
                                 PlotMargin(SignalPaintBox->TextHeight()), ShownRange(*b));
        ChangeValue->setText(Q("Assign " + FloatToStr(m_dCursorValue)));
        // A height on a magnitude scale is no sample value.
        ChangeValue->setEnabled(SignalPlot->Kind() == TPlotKind::pkSamples);
    }
    if (button == Qt::RightButton)
        PopupMenu->popup(SignalPaintBox->mapToGlobal(QPoint(x, y)));
}
