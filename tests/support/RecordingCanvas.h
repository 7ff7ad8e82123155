#pragma once
// A canvas that records what is drawn on it, with the pen and brush in force
// at each operation, for checking drawings without a window. Text is
// `textHeight` pixels tall.
#include <string>
#include <vector>

#include "platform/Canvas.h"

struct CanvasOp {
    enum Kind { kFill, kFrame, kLine, kEllipse, kText };
    Kind kind;
    CanvasRect rect;  // fill, frame, ellipse; a line goes from (left, top) to (right, bottom)
    std::string text; // the text at (rect.left, rect.top)
    CanvasColor pen;
    CanvasColor brush;
    PenStyle style;
    PenMode mode;
};

class RecordingCanvas : public ICanvas {
public:
    explicit RecordingCanvas(int textHeight = 10) : m_iTextHeight(textHeight) {}

    std::vector<CanvasOp> ops;

    void SetBrushColor(CanvasColor color) override { m_Brush = color; }
    void SetPenColor(CanvasColor color) override { m_Pen = color; }
    void SetPenStyle(PenStyle style) override { m_Style = style; }
    void SetPenMode(PenMode mode) override { m_Mode = mode; }
    PenMode GetPenMode() const override { return m_Mode; }
    void FillRect(int l, int t, int r, int b) override { Add(CanvasOp::kFill, {l, t, r, b}); }
    void FrameRect(int l, int t, int r, int b) override { Add(CanvasOp::kFrame, {l, t, r, b}); }
    void MoveTo(int x, int y) override {
        m_iX = x;
        m_iY = y;
    }
    void LineTo(int x, int y) override {
        Add(CanvasOp::kLine, {m_iX, m_iY, x, y});
        MoveTo(x, y);
    }
    void Ellipse(int l, int t, int r, int b) override { Add(CanvasOp::kEllipse, {l, t, r, b}); }
    void TextOut(int x, int y, const std::string& text) override {
        Add(CanvasOp::kText, {x, y, x, y}, text);
    }
    int TextHeight(const std::string&) const override { return m_iTextHeight; }

    // The operations of one kind; the lines drawn with one pen.
    std::vector<CanvasOp> Only(CanvasOp::Kind kind) const {
        std::vector<CanvasOp> result;
        for (const CanvasOp& op : ops)
            if (op.kind == kind)
                result.push_back(op);
        return result;
    }
    std::vector<CanvasOp> Lines(CanvasColor pen, PenStyle style = PenStyle::psSolid) const {
        std::vector<CanvasOp> result;
        for (const CanvasOp& op : Only(CanvasOp::kLine))
            if (op.pen == pen && op.style == style)
                result.push_back(op);
        return result;
    }

private:
    void Add(CanvasOp::Kind kind, CanvasRect rect, std::string text = {}) {
        ops.push_back({kind, rect, std::move(text), m_Pen, m_Brush, m_Style, m_Mode});
    }

    int m_iTextHeight;
    int m_iX = 0;
    int m_iY = 0;
    CanvasColor m_Pen = kBlack;
    CanvasColor m_Brush = kWhite;
    PenStyle m_Style = PenStyle::psSolid;
    PenMode m_Mode = PenMode::pmCopy;
};
