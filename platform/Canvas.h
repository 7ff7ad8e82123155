#pragma once
// A drawing surface as the signal plot needs it: brush and pen colours, a
// solid or dotted pen, copy or XOR pen mode, filled and framed rectangles,
// lines by move-to/line-to, ellipses and text. Rectangles are given as
// left, top, right, bottom in pixels with right and bottom exclusive. The desktop program
// implements it over QPainter; tests use a recording canvas.
#include <cstdint>
#include <string>

struct CanvasColor {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    friend bool operator==(CanvasColor, CanvasColor) = default;
};

// A rectangle: left and top inclusive, right and bottom exclusive.
struct CanvasRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    friend bool operator==(const CanvasRect&, const CanvasRect&) = default;
};

inline constexpr CanvasColor kWhite{255, 255, 255};
inline constexpr CanvasColor kSilver{192, 192, 192};
inline constexpr CanvasColor kGray{128, 128, 128};
inline constexpr CanvasColor kBlack{0, 0, 0};
inline constexpr CanvasColor kYellow{255, 255, 0};

enum class PenStyle { psSolid, psDot };
enum class PenMode { pmCopy, pmXor };

class ICanvas {
public:
    virtual ~ICanvas() = default;
    virtual void SetBrushColor(CanvasColor color) = 0;
    virtual void SetPenColor(CanvasColor color) = 0;
    virtual void SetPenStyle(PenStyle style) = 0;
    virtual void SetPenMode(PenMode mode) = 0;
    virtual PenMode GetPenMode() const = 0;
    virtual void FillRect(int left, int top, int right, int bottom) = 0;
    // A one-pixel frame drawn with the brush colour.
    virtual void FrameRect(int left, int top, int right, int bottom) = 0;
    virtual void MoveTo(int x, int y) = 0;
    // A line from the pen position to (x, y), without its end point; the pen
    // position becomes (x, y).
    virtual void LineTo(int x, int y) = 0;
    // Outlined with the pen, filled with the brush.
    virtual void Ellipse(int left, int top, int right, int bottom) = 0;
    virtual void TextOut(int x, int y, const std::string& text) = 0;
    virtual int TextHeight(const std::string& text) const = 0;
};
