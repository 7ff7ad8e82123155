/*
 * Sets up a separate top-level window and, on request, shows it, raises it and gives it the focus.
 */
#include "ui/DataPropForm.h"

TDataPropForm::TDataPropForm(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("DataPropForm"));
    setWindowTitle(QStringLiteral("Signal properties"));
    resize(560, 420);
}

void TDataPropForm::ShowWindow() {
    show();
    raise();
    activateWindow();
}
