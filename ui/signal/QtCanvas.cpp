/*
 * Draws the canvas operations with a QPainter, keeping to whole pixels and to rectangles whose
 * right and bottom edges are excluded. Colours, pen style and pen mode are only stored by the
 * setters and applied when something is drawn. Lines start at the position left by MoveTo or the
 * previous LineTo. Only lines use the pen mode; the other shapes set plain painting first.
 */
#include "ui/signal/QtCanvas.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace {

QColor ToQColor(CanvasColor c) {
    return QColor(c.red, c.green, c.blue);
}

} // namespace

// Shapes are drawn without smoothing, as blended edge pixels would not match the exact pixel
// rules; text stays smooth.
TQtCanvas::TQtCanvas(QPainter& painter, const QFont& font) : m_Painter(painter), m_Font(font) {
    m_Painter.setRenderHint(QPainter::Antialiasing, false);
    m_Painter.setRenderHint(QPainter::TextAntialiasing, true);
    m_Painter.setFont(m_Font);
}

void TQtCanvas::SetBrushColor(CanvasColor color) {
    m_Brush = ToQColor(color);
}

void TQtCanvas::SetPenColor(CanvasColor color) {
    m_Pen = ToQColor(color);
}

void TQtCanvas::SetPenStyle(PenStyle style) {
    m_eStyle = style;
}

void TQtCanvas::FillRect(int left, int top, int right, int bottom) {
    m_Painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // A QRect made from two corners includes both, hence the minus one: left 2 and right 5 fill
    // columns 2 to 4.
    m_Painter.fillRect(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)), m_Brush);
}

void TQtCanvas::FrameRect(int left, int top, int right, int bottom) {
    if (right <= left || bottom <= top)
        return;
    FillRect(left, top, right, top + 1);
    FillRect(left, bottom - 1, right, bottom);
    FillRect(left, top, left + 1, bottom);
    FillRect(right - 1, top, right, bottom);
}

void TQtCanvas::MoveTo(int x, int y) {
    m_iX = x;
    m_iY = y;
}

void TQtCanvas::UsePen() {
    // XOR drawing restores the old pixels when the same line is drawn a second time.
    m_Painter.setCompositionMode(m_eMode == PenMode::pmXor ? QPainter::RasterOp_SourceXorDestination
                                                           : QPainter::CompositionMode_SourceOver);
    QPen pen(m_Pen);
    // Width 0 is Qt's cosmetic pen, one pixel wide under any scaling.
    pen.setWidth(0);
    pen.setStyle(m_eStyle == PenStyle::psDot ? Qt::DotLine : Qt::SolidLine);
    m_Painter.setPen(pen);
}

void TQtCanvas::LineTo(int x, int y) {
    UsePen();
    const bool straight = x == m_iX || y == m_iY;
    if (straight && m_eStyle == PenStyle::psSolid) {
        // One-pixel-wide rectangles cover exactly the pixels from the start
        // up to, not including, the end point.
        if (x != m_iX || y != m_iY) {
            // Going left from 5 to 2 gives left 3 and right 6, so columns 3 to 5 are filled; going
            // right from 2 to 5 gives columns 2 to 4. The unchanged coordinate spans one pixel.
            // Since the end is left out, joined segments do not XOR their shared pixel twice.
            const int left = std::min(m_iX, x + (x < m_iX ? 1 : 0));
            const int right = std::max(m_iX + 1, x + (x < m_iX ? 1 : 0));
            const int top = std::min(m_iY, y + (y < m_iY ? 1 : 0));
            const int bottom = std::max(m_iY + 1, y + (y < m_iY ? 1 : 0));
            m_Painter.fillRect(QRect(left, top, right - left, bottom - top), m_Pen);
        }
    } else {
        m_Painter.drawLine(m_iX, m_iY, x, y);
    }
    m_Painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    MoveTo(x, y);
}

void TQtCanvas::Ellipse(int left, int top, int right, int bottom) {
    m_Painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    QPen pen(m_Pen);
    pen.setWidth(0);
    m_Painter.setPen(pen);
    m_Painter.setBrush(m_Brush);
    // The outline adds a pixel to the rectangle's size, so a box from 0 to 10 passes width 9 and
    // covers columns 0 to 9.
    m_Painter.drawEllipse(QRect(left, top, right - left - 1, bottom - top - 1));
    m_Painter.setBrush(Qt::NoBrush);
}

void TQtCanvas::TextOut(int x, int y, const std::string& text) {
    m_Painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QString s = QString::fromStdString(text);
    const QFontMetrics metrics(m_Font);
    m_Painter.fillRect(QRect(x, y, metrics.horizontalAdvance(s), metrics.height()), m_Brush);
    m_Painter.setPen(m_Pen);
    // drawText wants the baseline, while y is the top of the text, so the ascent is added.
    m_Painter.drawText(x, y + metrics.ascent(), s);
}

int TQtCanvas::TextHeight(const std::string&) const {
    return QFontMetrics(m_Font).height();
}
