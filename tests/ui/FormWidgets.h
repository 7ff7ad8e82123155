#pragma once
// The window tests reach a form's controls by their object names, as a user
// reaches them by their captions, and move the focus the way the keyboard
// does.
#include "ui/signal/TndrProp.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QtTest>

// The child of `form` (at any depth) named `name`; the test fails at once
// when there is none.
template <class T> T* Child(const QObject* form, const char* name) {
    T* child = form->findChild<T*>(QString::fromLatin1(name));
    if (child == nullptr)
        qFatal("no child %s", name);
    return child;
}

// The focus leaves `widget` for another control of its window.
inline void LeaveFocus(QWidget* widget) {
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(widget, &out);
}

// Where the signal window's marker cross is drawn, -1 for a coordinate when
// none is.
inline int MarkX(const TDataPropForm* form) {
    const std::optional<PlotPoint> p = form->Marker().Position();
    return p ? p->x : -1;
}

inline int MarkY(const TDataPropForm* form) {
    const std::optional<PlotPoint> p = form->Marker().Position();
    return p ? p->y : -1;
}
