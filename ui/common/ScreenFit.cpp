/*
 * Shrinks the window first and then clamps its position, because the room left for moving depends
 * on the final size.
 */
#include "ui/common/ScreenFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

void FitOnScreen(QWidget* window) {
    QScreen* screen = window->screen();
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    const QRect area = screen->availableGeometry();
    // resize() takes the size without the frame: with 1000 pixels free and a 30 pixel frame, the
    // limit is 970.
    const QSize frame = window->frameGeometry().size() - window->geometry().size();
    window->resize(window->size().boundedTo(area.size() - frame));
    const QRect outer = window->frameGeometry();
    // A minimum size can keep the window wider than the area. The max then makes both bounds
    // area.left(), as std::clamp requires an upper bound not below the lower.
    const int x = std::clamp(outer.left(), area.left(),
                             std::max(area.left(), area.left() + area.width() - outer.width()));
    const int y = std::clamp(outer.top(), area.top(),
                             std::max(area.top(), area.top() + area.height() - outer.height()));
    window->move(x, y);
}
