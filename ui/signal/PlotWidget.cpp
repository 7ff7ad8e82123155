/*
 * Keeps the picture in an image and copies it to the screen. Invalidate only marks it stale; the
 * next paintEvent renders it through OnPaint, while Draw changes a current image in place.
 */
#include "ui/signal/PlotWidget.h"

#include "ui/signal/QtCanvas.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

TPlotWidget::TPlotWidget(QWidget* parent) : QWidget(parent) {
    setCursor(Qt::CrossCursor);
    // Qt then does not clear the background, so paintEvent has to cover every pixel itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPlotWidget::Invalidate() {
    m_bInvalid = true;
    update();
    emit Invalidated();
}

void TPlotWidget::Render(const DrawFunction& draw) {
    QPainter painter(&m_Image);
    TQtCanvas canvas(painter, font());
    draw(canvas);
}

bool TPlotWidget::Draw(const DrawFunction& draw) {
    if (m_bInvalid || m_bFrozen || m_Image.size() != size())
        return false;
    Render(draw);
    return true;
}

void TPlotWidget::PaintOnto(QPainter& painter) {
    if (!OnPaint)
        return;
    TQtCanvas canvas(painter, font());
    m_bPicture = true;
    OnPaint(canvas);
    m_bPicture = false;
}

int TPlotWidget::TextHeight() const {
    return QFontMetrics(font()).height();
}

void TPlotWidget::SetFrozen(bool frozen) {
    m_bFrozen = frozen;
    // Painting while frozen leaves m_bInvalid set, so this update lets a repaint that fell due
    // happen now.
    if (!frozen)
        update();
}

void TPlotWidget::RenderNow() {
    RenderAll();
    update();
}

void TPlotWidget::RenderAll() {
    m_Image = QImage(size(), QImage::Format_RGB32);
    m_Image.fill(Qt::white);
    // Cleared before OnPaint runs, so an Invalidate made during the drawing still leaves a repaint
    // due.
    m_bInvalid = false;
    // A widget of zero width or height gives a null image, which cannot be painted on.
    if (OnPaint && !m_Image.isNull())
        Render(OnPaint);
}

void TPlotWidget::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    if (m_bFrozen) {
        painter.fillRect(event->rect(), Qt::white);
        painter.drawImage(QPoint(0, 0), m_Image);
        return;
    }
    if (m_bInvalid || m_Image.size() != size())
        RenderAll();
    painter.drawImage(event->rect(), m_Image, event->rect());
}

void TPlotWidget::mousePressEvent(QMouseEvent* event) {
    if (OnMouseDown) {
        const QPoint p = event->position().toPoint();
        OnMouseDown(event->button(), event->modifiers(), p.x(), p.y());
    }
}
