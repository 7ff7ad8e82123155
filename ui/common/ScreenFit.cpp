/*
 * Sizes and positions top-level windows within the free area of their screen, falling back to the
 * primary screen when the window has none. Both entry points resize first, because the position is
 * worked out from the size the window then has, and do nothing without a screen.
 */
#include "ui/common/ScreenFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

QScreen* ScreenOf(const QWidget* window) {
    QScreen* screen = window->screen();
    return screen != nullptr ? screen : QGuiApplication::primaryScreen();
}

} // namespace

void FitOnScreen(QWidget* window) {
    const QScreen* screen = ScreenOf(window);
    if (screen == nullptr)
        return;
    const QRect area = screen->availableGeometry();
    // What the frame adds around the contents, since resize() takes the size without it: a frame
    // adding 8 by 30 in a 1000 by 700 area leaves 992 by 670.
    const QSize frame = window->frameGeometry().size() - window->geometry().size();
    window->resize(window->size().boundedTo(area.size() - frame));
    const QRect outer = window->frameGeometry();
    // A minimum size can keep the window wider than the area. std::clamp needs an upper bound no
    // less than the lower, hence the max: left 0, width 1000 and outer width 1200 give 0, not
    // -200, so the left edge stays visible.
    const int x = std::clamp(outer.left(), area.left(),
                             std::max(area.left(), area.left() + area.width() - outer.width()));
    const int y = std::clamp(outer.top(), area.top(),
                             std::max(area.top(), area.top() + area.height() - outer.height()));
    window->move(x, y);
}

void PlaceOnShareOfScreen(QWidget* window, int widthPercent, int heightPercent) {
    const QScreen* screen = ScreenOf(window);
    if (screen == nullptr)
        return;
    const QRect area = screen->availableGeometry();
    const QSize share(area.width() * widthPercent / 100, area.height() * heightPercent / 100);
    // The bound comes last, so the free area wins over a larger current size.
    window->resize(window->size().expandedTo(share).boundedTo(area.size()));
    QRect place(QPoint(), window->size());
    place.moveCenter(area.center());
    window->move(place.topLeft());
}
