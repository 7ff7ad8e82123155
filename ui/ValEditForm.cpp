/*
 * Builds the value box and, each time it is shown, puts the focus in the value field with its text
 * selected. The buttons only end the dialog with accept or reject, so the caller can still read
 * the fields afterwards.
 */
#include "ui/ValEditForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TValEditForm::TValEditForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ValEditForm"));
    setWindowTitle(QStringLiteral("Change value"));
    resize(218, 140);

    NameLabel = new QLabel(this);
    NameLabel->setObjectName(QStringLiteral("NameLabel"));
    // Keeps a name that contains markup, such as "<b>", from being rendered as rich text.
    NameLabel->setTextFormat(Qt::PlainText);
    ValueEdit = new QLineEdit(this);
    ValueEdit->setObjectName(QStringLiteral("ValueEdit"));
    OkButton = new QPushButton(QStringLiteral("&OK"), this);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    OkButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("&Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    // Enter always means OK, whichever button has the focus; Escape rejects.
    OkButton->setAutoDefault(false);
    // An auto-default button would take over Enter while it has the focus.
    CancelButton->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(NameLabel);
    layout->addWidget(ValueEdit);
    layout->addStretch();
    layout->addLayout(buttons);

    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TValEditForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormActivate();
}

void TValEditForm::FormActivate() {
    // Passing the focus through OkButton makes ValueEdit gain it anew even if it had it before;
    // selecting comes last, so the focus change cannot undo it.
    OkButton->setFocus();
    ValueEdit->setFocus();
    ValueEdit->selectAll();
}
