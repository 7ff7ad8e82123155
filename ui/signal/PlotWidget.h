#pragma once
// The signal window's paint box: a widget that shows a backing image of its
// own size. The owner draws into the image through a canvas, either as a
// full repaint (OnPaint, run when the widget is next painted after
// Invalidate or a resize) or at any other time with Draw, for instance to
// move the XOR marker without repainting the curve. Presses of any mouse
// button go to OnMouseDown with the pointer's position in pixels. Window
// thread only.
#include "platform/Canvas.h"

#include <QImage>
#include <QWidget>

#include <functional>

class QPainter;

class TPlotWidget : public QWidget {
    Q_OBJECT
public:
    explicit TPlotWidget(QWidget* parent = nullptr);

    // Marks the picture for a full repaint when the widget is next painted.
    void Invalidate();
    // Runs `draw` with a canvas over the backing image; the caller shows
    // what it changed with update(). Does nothing and returns false while a
    // full repaint is due, since that repaint draws everything anew, and
    // while frozen.
    using DrawFunction = std::function<void(ICanvas& canvas)>;
    bool Draw(const DrawFunction& draw);
    // The full repaint drawn anew onto another painter's device (a saved
    // picture), at the widget's size; the backing image is untouched. While
    // it draws, PaintingPicture() is true, so that OnPaint can leave out what
    // belongs on the screen only.
    void PaintOnto(QPainter& painter);
    bool PaintingPicture() const { return m_bPicture; }
    // While frozen, painting shows the picture drawn before (white where the
    // widget grew) and never runs OnPaint, so that the picture can stay on
    // the screen while the data it shows is being changed elsewhere; a
    // repaint that fell due meanwhile happens once it is thawed.
    void SetFrozen(bool frozen);
    // Draws the full picture with OnPaint at once, frozen or not.
    void RenderNow();
    // The height of text in the widget's font, as its canvas measures it.
    int TextHeight() const;
    // The whole picture: (0, 0) to (width, height).
    CanvasRect ClientRect() const { return {0, 0, width(), height()}; }
    const QImage& Image() const { return m_Image; }

    // The full repaint; draws with the canvas it is given.
    DrawFunction OnPaint;
    std::function<void(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)>
        OnMouseDown;

signals:
    // Invalidate was called.
    void Invalidated();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void Render(const DrawFunction& draw);
    void RenderAll();

    QImage m_Image;
    bool m_bInvalid = true;
    bool m_bFrozen = false;
    bool m_bPicture = false;
};
