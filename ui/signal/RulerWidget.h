#pragma once
// A ruler beside the plot: a strip with ticks at 1-2-5 steps of the values
// it spans (chosen by ChooseTicks), labelled in one notation with the
// fewest digits that tell them apart (TickLabels), and the unit at the
// ruler's end. As many ticks as fit: no two labels overlap or touch the
// unit, at any length. Horizontal rulers run left to right under the plot,
// vertical ones top to bottom on its left; the owner tells which value lies
// at which pixel and repaints them when that or the notation changes.
// Main thread only.
#include "signal/PlotTicks.h"

#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>

class TRulerWidget : public QWidget {
    Q_OBJECT
public:
    // Asked at every layout, so that a change of the options shows at the
    // next repaint.
    using Notation = std::function<TTickNotation()>;

    TRulerWidget(Qt::Orientation orientation, QWidget* parent = nullptr);

    // Values `atStart` at pixel `startPixel` to `atEnd` at `endPixel` along
    // the ruler (x for horizontal, y for vertical rulers, in the ruler's own
    // coordinates), linear in between; `unit` stands at the end.
    void SetScale(double atStart, double atEnd, int startPixel, int endPixel, const QString& unit);
    // A ruler of parts side by side, each with its own values and a caption
    // at its start ("Re", "Im"): ticks are chosen and labelled for each part.
    struct Segment {
        double atStart;
        double atEnd;
        int startPixel;
        int endPixel;
        QString caption;
    };
    void SetSegments(const QList<Segment>& segments, const QString& unit);
    // The captions' boxes as painted, for tests.
    QList<QRect> CaptionBoxes() const;
    // Nothing to show: an empty strip.
    void ClearScale();
    void SetNotation(Notation notation);

    // The ticks as painted: value, pixel, label and the label's box (empty
    // for a label left out beside the unit).
    struct Tick {
        double value;
        int pixel;
        QString label;
        QRect box;
    };
    QList<Tick> Ticks() const;
    // The step between the ticks as painted; 0 without ticks.
    double Step() const;
    TTickNotation CurrentNotation() const;
    QString Unit() const { return m_sUnit; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int Length() const;
    QRect UnitBox() const;
    QRect CaptionBox(const Segment& segment) const;
    // The ticks of `segment` for at most `maxCount` of them, with their
    // boxes; false when two labels would overlap.
    bool Layout(const Segment& segment, int maxCount, QList<Tick>& ticks) const;

    Qt::Orientation m_eOrientation;
    Notation m_Notation;
    QList<Segment> m_Segments;
    QString m_sUnit;
};
