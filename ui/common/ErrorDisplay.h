#pragma once
// The program's standard error display: an error that ends a window handler
// (a platform error such as a floating-point error or a failed conversion,
// exhausted memory, a failed file operation) is shown in an error box titled
// "Tondra", and the window goes on working. Qt must never see an exception
// leave a slot, so every handler runs through RunHandler. Window thread only.
#include <utility>

class QWidget;

// Shows the exception being handled; call only inside a catch block.
void ShowCurrentException(QWidget* parent);

template <class Handler> void RunHandler(QWidget* parent, Handler&& handler) {
    try {
        std::forward<Handler>(handler)();
    } catch (...) {
        ShowCurrentException(parent);
    }
}
