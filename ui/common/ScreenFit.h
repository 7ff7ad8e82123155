#pragma once
// Keeps a top-level window on its screen: shrinks it to the screen's free
// area (less the frame the window manager adds, where known) and moves it so
// that all of it lies inside, at any scale factor (the geometry is in the
// screen's logical pixels). Window thread only.
class QWidget;

void FitOnScreen(QWidget* window);
