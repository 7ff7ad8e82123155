/*
 * Draws a ruler with ticks, labels, a unit and optional captions along one or more segments, each
 * mapping a value range to a pixel range. Nothing laid out is stored: painting, the size hint and
 * Step each call Ticks, which tries Layout with fewer and fewer ticks until the labels fit. The
 * setters therefore only store their input and ask for a repaint, and a vertical ruler also for a
 * new size, since its width follows its labels.
 */
#include "ui/signal/RulerWidget.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kTickLength = 4;
// Half of this is added on each side of a horizontal label before the overlap test, so neighbours
// stay at least 12 pixels apart.
constexpr int kGap = 12;

} // namespace

TRulerWidget::TRulerWidget(Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent), m_eOrientation(orientation),
      m_Notation([] { return TTickNotation::tnAuto; }) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (orientation == Qt::Horizontal)
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    else
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

void TRulerWidget::SetScale(double atStart, double atEnd, int startPixel, int endPixel,
                            const QString& unit) {
    // A plain scale is one segment without a caption, so both setters share one path.
    SetSegments({{atStart, atEnd, startPixel, endPixel, QString()}}, unit);
}

void TRulerWidget::SetSegments(const QList<Segment>& segments, const QString& unit) {
    m_Segments = segments;
    m_sUnit = unit;
    if (m_eOrientation == Qt::Vertical)
        updateGeometry();
    update();
}

void TRulerWidget::ClearScale() {
    m_Segments.clear();
    m_sUnit.clear();
    update();
}

void TRulerWidget::SetNotation(Notation notation) {
    // The function is kept, not its answer, and is called at every layout. It must therefore stay
    // callable as long as the ruler lives.
    m_Notation = std::move(notation);
    if (m_eOrientation == Qt::Vertical)
        updateGeometry();
    update();
}

TTickNotation TRulerWidget::CurrentNotation() const {
    return m_Notation();
}

int TRulerWidget::Length() const {
    return m_eOrientation == Qt::Horizontal ? width() : height();
}

// The box is empty without a unit, and so blocks no label. On a vertical ruler it takes the whole
// top row beside the ticks.
QRect TRulerWidget::UnitBox() const {
    if (m_sUnit.isEmpty())
        return {};
    const QFontMetrics metrics(font());
    const int unitWidth = metrics.horizontalAdvance(m_sUnit);
    // The unit stands at the end: right of a horizontal ruler, above a
    // vertical one.
    return m_eOrientation == Qt::Horizontal
               ? QRect(width() - unitWidth - 2, kTickLength, unitWidth + 2, metrics.height())
               : QRect(0, 0, width() - kTickLength - 2, metrics.height());
}

QRect TRulerWidget::CaptionBox(const Segment& segment) const {
    if (segment.caption.isEmpty() || m_eOrientation != Qt::Horizontal)
        return {};
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    // A segment may run backwards, with endPixel below startPixel; the caption stands at its left
    // edge either way.
    const int left = std::min(segment.startPixel, segment.endPixel) + 2;
    return QRect(left, kTickLength, metrics.horizontalAdvance(segment.caption) + 2,
                 metrics.height());
}

QList<QRect> TRulerWidget::CaptionBoxes() const {
    QList<QRect> boxes;
    for (const Segment& segment : m_Segments)
        if (const QRect box = CaptionBox(segment); !box.isEmpty())
            boxes.append(box);
    return boxes;
}

// Places the ticks of one segment for at most the wanted count. False means two labels came too
// close; `ticks` then holds only those placed before the clash. The segment's two values must
// differ, which Ticks checks, because the scale divides by their difference.
bool TRulerWidget::Layout(const Segment& segment, int maxCount, QList<Tick>& ticks) const {
    ticks.clear();
    const TTickNotation notation = m_Notation();
    const PlotTicks chosen = notation == TTickNotation::tnClock
                                 ? ChooseClockTicks(segment.atStart, segment.atEnd, maxCount)
                                 : ChooseTicks(segment.atStart, segment.atEnd, maxCount);
    const std::vector<std::string> labels = TickLabels(chosen, notation);
    const QFontMetrics metrics(font());
    // Values 0 to 10 on pixels 200 to 0 give -20 pixels per unit, so 2.5 lands on pixel 150.
    const double scale =
        (segment.endPixel - segment.startPixel) / (segment.atEnd - segment.atStart);
    const bool horizontal = m_eOrientation == Qt::Horizontal;
    const QRect unitBox = UnitBox();
    // Labels stay inside their part (a part that is the whole ruler: inside
    // the ruler).
    const int low = m_Segments.size() > 1 ? std::min(segment.startPixel, segment.endPixel) : 0;
    const int high = m_Segments.size() > 1 ? std::max(segment.startPixel, segment.endPixel)
                                           : (horizontal ? width() : height());
    QRect previous;
    for (size_t k = 0; k < chosen.values.size(); ++k) {
        const double v = chosen.values[k];
        const double p = segment.startPixel + (v - segment.atStart) * scale;
        // The clamp keeps a far-off position within what an int can hold before it is rounded.
        Tick tick{v, static_cast<int>(std::lround(std::clamp(p, -1e6, 1e6))),
                  QString::fromStdString(labels[k]), QRect()};
        const int w = metrics.horizontalAdvance(tick.label);
        if (horizontal) {
            // The label is centred on its tick, then pushed inside: a 30 pixel label at pixel 5
            // starts at 0, not -10. The inner max keeps the bounds in order when the label is
            // wider than its part, as std::clamp requires.
            const int left = std::clamp(tick.pixel - w / 2, low, std::max(low, high - w));
            tick.box = QRect(left, kTickLength, w, metrics.height());
        } else {
            const int top = std::clamp(tick.pixel - metrics.height() / 2, low,
                                       std::max(low, high - metrics.height()));
            tick.box = QRect(0, top, width() - kTickLength - 2, metrics.height());
        }
        bool blocked = tick.box.intersects(unitBox);
        for (const Segment& other : m_Segments)
            blocked =
                blocked || tick.box.intersects(CaptionBox(other).adjusted(-kGap / 2, 0, 0, 0));
        // Such a tick stays in the list, so Step still sees it, but its empty box means no label
        // and no part in the overlap test.
        if (tick.pixel < 0 || tick.pixel > Length() || blocked)
            tick.box = QRect();
        if (!tick.box.isEmpty()) {
            // Labels keep a gap between them.
            const QRect spaced = horizontal ? tick.box.adjusted(-kGap / 2, 0, kGap / 2, 0)
                                            : tick.box.adjusted(0, -2, 0, 2);
            // Comparing with the last visible label is enough, because the ticks come in order
            // along the ruler.
            if (!previous.isEmpty() && spaced.intersects(previous))
                return false;
            previous = spaced;
        }
        ticks.append(tick);
    }
    return true;
}

QList<TRulerWidget::Tick> TRulerWidget::Ticks() const {
    QList<Tick> all;
    const QFontMetrics metrics(font());
    const int room = m_eOrientation == Qt::Horizontal
                         ? metrics.horizontalAdvance(QStringLiteral("0.00")) + kGap
                         : 2 * metrics.height();
    for (const Segment& segment : m_Segments) {
        // No pixels or no range means no usable scale, and Layout would divide by zero on equal
        // values.
        if (segment.endPixel == segment.startPixel || !(segment.atStart != segment.atEnd))
            continue;
        // A first guess from short labels, then fewer ticks until no two
        // labels overlap.
        const int pixels = std::abs(segment.endPixel - segment.startPixel);
        QList<Tick> ticks;
        // With 300 pixels and a room of 40 the first try is 7 ticks, then 6 and so on. If even a
        // count of 1 fails, the ticks placed before the clash are kept.
        for (int count = std::max(1, pixels / room); count >= 1; --count)
            if (Layout(segment, count, ticks))
                break;
        all.append(ticks);
    }
    return all;
}

// Measured between the first two ticks, whether labelled or not; 0 when there are fewer than two.
double TRulerWidget::Step() const {
    const QList<Tick> ticks = Ticks();
    return ticks.size() >= 2 ? std::fabs(ticks[1].value - ticks[0].value) : 0.0;
}

QSize TRulerWidget::sizeHint() const {
    const QFontMetrics metrics(font());
    if (m_eOrientation == Qt::Horizontal)
        return {100, metrics.height() + kTickLength + 4};
    // As wide as the labels it shows, not as the extremes of its range.
    int widest = metrics.horizontalAdvance(m_sUnit);
    for (const Tick& t : Ticks())
        widest = std::max(widest, metrics.horizontalAdvance(t.label));
    // The width of "-0.00" is a lower limit, so short labels do not make the ruler narrower than
    // that.
    return {std::max(widest, metrics.horizontalAdvance(QStringLiteral("-0.00"))) + kTickLength + 8,
            100};
}

void TRulerWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    if (m_Segments.isEmpty())
        return;
    painter.setPen(palette().windowText().color());
    for (const Segment& segment : m_Segments)
        if (const QRect box = CaptionBox(segment); !box.isEmpty()) {
            QFont bold = painter.font();
            bold.setBold(true);
            painter.setFont(bold);
            painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, segment.caption);
            // The unit and the labels must be drawn in the font their boxes were measured with,
            // not in the caption's bold.
            painter.setFont(font());
            if (segment.startPixel > 0)
                painter.drawLine(segment.startPixel, 0, segment.startPixel, height() - 1);
        }
    const bool horizontal = m_eOrientation == Qt::Horizontal;
    if (!m_sUnit.isEmpty())
        painter.drawText(UnitBox(), Qt::AlignRight | Qt::AlignVCenter, m_sUnit);
    for (const Tick& t : Ticks()) {
        // Layout also returns ticks beyond the ends of the ruler; they are skipped here.
        if (t.pixel < 0 || t.pixel > Length())
            continue;
        // Horizontal ticks hang from the top edge and vertical ones end at the right edge, the
        // strip of kTickLength pixels that the label boxes leave free.
        if (horizontal)
            painter.drawLine(t.pixel, 0, t.pixel, kTickLength - 1);
        else
            painter.drawLine(width() - kTickLength, t.pixel, width() - 1, t.pixel);
        if (!t.box.isEmpty())
            painter.drawText(
                t.box, horizontal ? Qt::AlignCenter : Qt::AlignRight | Qt::AlignVCenter, t.label);
    }
}
