/*
 * Draws a strip of ticks with labels and a unit from a linear scale between two values and two
 * pixels. The setters store the state and ask for a repaint; paintEvent then gets the tick list
 * from Ticks, which works it out afresh from scale, font, formatter and orientation. Nothing is
 * cached, so Ticks called from outside gives what a paint would use. Label is the shared way from
 * a value to its text, for measuring as well as for drawing.
 */
#include "ui/RulerWidget.h"

#include "platform/Numbers.h"
#include "signal/PlotTicks.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kTickLength = 4;
// Free pixels between neighbouring labels of a horizontal ruler.
constexpr int kGap = 12;

} // namespace

TRulerWidget::TRulerWidget(Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent), m_eOrientation(orientation),
      m_Formatter([](double v) { return FloatToStr(v); }) {
    // Qt no longer clears the background, so paintEvent has to fill the whole strip, even when
    // there is no scale.
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (orientation == Qt::Horizontal)
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    else
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

void TRulerWidget::SetScale(double atStart, double atEnd, int startPixel, int endPixel,
                            const QString& unit) {
    m_bScale = true;
    m_dAtStart = atStart;
    m_dAtEnd = atEnd;
    m_iStartPixel = startPixel;
    m_iEndPixel = endPixel;
    m_sUnit = unit;
    // The width of a vertical ruler depends on its labels, so the layout must ask for the size
    // again. The height of a horizontal one depends on the font alone.
    if (m_eOrientation == Qt::Vertical)
        updateGeometry();
    update();
}

void TRulerWidget::ClearScale() {
    m_bScale = false;
    m_sUnit.clear();
    update();
}

void TRulerWidget::SetFormatter(Formatter formatter) {
    m_Formatter = std::move(formatter);
    if (m_eOrientation == Qt::Vertical)
        updateGeometry();
    update();
}

QString TRulerWidget::Label(double value) const {
    // A tick that is zero up to rounding says 0, not 1.4E-17.
    const double span = std::fabs(m_dAtEnd - m_dAtStart);
    if (std::fabs(value) < span * 1e-12)
        value = 0;
    return QString::fromStdString(m_Formatter(value));
}

int TRulerWidget::Length() const {
    return m_eOrientation == Qt::Horizontal ? width() : height();
}

QList<TRulerWidget::Tick> TRulerWidget::Ticks() const {
    QList<Tick> ticks;
    // With both ends on one pixel there is no room to place anything.
    if (!m_bScale || m_iEndPixel == m_iStartPixel)
        return ticks;
    const QFontMetrics metrics(font());
    const int pixels = std::abs(m_iEndPixel - m_iStartPixel);
    int room;
    if (m_eOrientation == Qt::Horizontal) {
        // The labels at the two ends stand in for the width of those between.
        const int label = std::max(metrics.horizontalAdvance(Label(m_dAtStart)),
                                   metrics.horizontalAdvance(Label(m_dAtEnd)));
        room = label + kGap;
    } else {
        room = 2 * metrics.height();
    }
    // One tick for each `room` pixels: 300 pixels with labels 38 wide give 300 / (38 + 12) = 6. A
    // strip shorter than one label still asks for 1.
    const PlotTicks chosen = ChooseTicks(m_dAtStart, m_dAtEnd, std::max(1, pixels / room));
    // Signed, so a scale may run backwards: 0 .. 10 from pixel 200 to 0 gives -20 pixels per unit,
    // and 5 lies at 200 - 100 = 100.
    const double scale = (m_iEndPixel - m_iStartPixel) / (m_dAtEnd - m_dAtStart);
    bool distinct = true;
    for (double v : chosen.values) {
        const double p = m_iStartPixel + (v - m_dAtStart) * scale;
        // The clamp keeps a far-off position within the range of int; paintEvent skips such ticks
        // anyway.
        ticks.append({v, static_cast<int>(std::lround(std::clamp(p, -1e6, 1e6))), Label(v)});
        distinct =
            distinct && (ticks.size() < 2 || ticks[ticks.size() - 2].label != ticks.last().label);
    }
    // A format too short for the step ("2.7E3" for every tick of 2700 ..
    // 2700.5 s) would label all ticks alike: then the general format with
    // all its digits tells them apart.
    if (!distinct)
        for (Tick& t : ticks)
            t.label = QString::fromStdString(FloatToStr(t.value));
    return ticks;
}

QSize TRulerWidget::sizeHint() const {
    const QFontMetrics metrics(font());
    if (m_eOrientation == Qt::Horizontal)
        return {100, metrics.height() + kTickLength + 4};
    // Wide enough for the unit and for the labels at both ends and in the middle. The text "-0.00"
    // sets a least width, so short labels do not make the ruler narrower than that.
    int widest = metrics.horizontalAdvance(m_sUnit);
    if (m_bScale)
        for (double v : {m_dAtStart, m_dAtEnd, (m_dAtStart + m_dAtEnd) / 2})
            widest = std::max(widest, metrics.horizontalAdvance(Label(v)));
    return {std::max(widest, metrics.horizontalAdvance(QStringLiteral("-0.00"))) + kTickLength + 8,
            100};
}

void TRulerWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    if (!m_bScale)
        return;
    const QFontMetrics metrics(font());
    painter.setPen(palette().windowText().color());
    const bool horizontal = m_eOrientation == Qt::Horizontal;
    const int unitWidth = metrics.horizontalAdvance(m_sUnit);
    // The unit stands at the end: right of a horizontal ruler, above a
    // vertical one; labels that would run into it are left out.
    QRect unitBox =
        horizontal ? QRect(width() - unitWidth - 2, kTickLength, unitWidth + 2, metrics.height())
                   : QRect(0, 0, width() - kTickLength - 2, metrics.height());
    // The unit is drawn first and its box kept, for the labels to be tested against. Without a
    // unit the box is empty, which intersects nothing, so no label is dropped.
    if (!m_sUnit.isEmpty())
        painter.drawText(unitBox, Qt::AlignRight | Qt::AlignVCenter, m_sUnit);
    else
        unitBox = QRect();
    for (const Tick& t : Ticks()) {
        // A tick beyond the strip is skipped whole; one whose label hits the unit still gets its
        // line.
        if (t.pixel < 0 || t.pixel > Length())
            continue;
        const int w = metrics.horizontalAdvance(t.label);
        if (horizontal) {
            painter.drawLine(t.pixel, 0, t.pixel, kTickLength - 1);
            // Centred on the tick but pushed inside the strip: at pixel 195 of 200, a label 30
            // wide starts at 170 instead of 180. The inner max keeps the upper bound from falling
            // below 0, which std::clamp does not allow, when the label is wider than the strip.
            const int left = std::clamp(t.pixel - w / 2, 0, std::max(0, width() - w));
            const QRect box(left, kTickLength, w, metrics.height());
            if (!box.intersects(unitBox))
                painter.drawText(box, Qt::AlignCenter, t.label);
        } else {
            painter.drawLine(width() - kTickLength, t.pixel, width() - 1, t.pixel);
            const int top = std::clamp(t.pixel - metrics.height() / 2, 0,
                                       std::max(0, height() - metrics.height()));
            const QRect box(0, top, width() - kTickLength - 2, metrics.height());
            if (!box.intersects(unitBox))
                painter.drawText(box, Qt::AlignRight | Qt::AlignVCenter, t.label);
        }
    }
}
