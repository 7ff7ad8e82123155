#pragma once
// Where the signal window's marker cross is drawn, -1 for a coordinate when
// none is.
#include "ui/TndrProp.h"

inline int MarkX(const TDataPropForm* form) {
    const std::optional<PlotPoint> p = form->Marker().Position();
    return p ? p->x : -1;
}

inline int MarkY(const TDataPropForm* form) {
    const std::optional<PlotPoint> p = form->Marker().Position();
    return p ? p->y : -1;
}
