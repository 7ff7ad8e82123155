#pragma once
// Keeps a top-level window on its screen: shrinks it to the screen's free
// area (less the frame the window manager adds, where known) and moves it so
// that all of it lies inside, at any scale factor (the geometry is in the
// screen's logical pixels). Window thread only.
class QWidget;

void FitOnScreen(QWidget* window);
// A window with no place kept from an earlier start: sized to a share of
// the free area (in hundredths of its width and height) but no smaller than
// it is, within the area, and centred there.
void PlaceOnShareOfScreen(QWidget* window, int widthPercent, int heightPercent);
