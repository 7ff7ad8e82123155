#pragma once
// The plot's canvas over a QPainter: the drawing rules of Canvas.h on Qt's
// raster engine. Pixel (x, y) is the square right of and below the
// point (x, y); rectangles exclude their right and bottom edges; a line
// excludes its end point when it is horizontal or vertical (the only lines
// drawn in XOR mode, where every pixel counts); text is drawn with its top
// left corner at the given point on a background of the brush colour. The
// XOR pen mode applies to lines only; fills, frames and text always copy.
// The painter must stay active while the canvas is used. The thread that
// owns the painter only.
#include "platform/Canvas.h"

#include <QColor>
#include <QFont>

class QPainter;

class TQtCanvas : public ICanvas {
public:
    TQtCanvas(QPainter& painter, const QFont& font);

    void SetBrushColor(CanvasColor color) override;
    void SetPenColor(CanvasColor color) override;
    void SetPenStyle(PenStyle style) override;
    void SetPenMode(PenMode mode) override { m_eMode = mode; }
    PenMode GetPenMode() const override { return m_eMode; }
    void FillRect(int left, int top, int right, int bottom) override;
    void FrameRect(int left, int top, int right, int bottom) override;
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void Ellipse(int left, int top, int right, int bottom) override;
    void TextOut(int x, int y, const std::string& text) override;
    int TextHeight(const std::string& text) const override;

private:
    void UsePen();

    QPainter& m_Painter;
    QFont m_Font;
    QColor m_Brush{Qt::white};
    QColor m_Pen{Qt::black};
    PenStyle m_eStyle = PenStyle::psSolid;
    PenMode m_eMode = PenMode::pmCopy;
    int m_iX = 0;
    int m_iY = 0;
};
