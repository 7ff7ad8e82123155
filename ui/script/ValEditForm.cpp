/*
 * Builds the one-field value dialog and guards its OK. The caller fills the label and the field
 * and may set ReadValue; showing the box then resets the error and the selection. OK and Enter
 * both end in accept(), which lets ReadValue check and rewrite the text before the dialog closes,
 * so the caller finds its result in the field itself.
 */
#include "ui/script/ValEditForm.h"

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
    // Plain text keeps a name with "<" or "&" in it from being taken as markup.
    NameLabel->setTextFormat(Qt::PlainText);
    ValueEdit = new QLineEdit(this);
    ValueEdit->setObjectName(QStringLiteral("ValueEdit"));
    ErrorLabel = new QLabel(this);
    ErrorLabel->setObjectName(QStringLiteral("ErrorLabel"));
    ErrorLabel->setTextFormat(Qt::PlainText);
    ErrorLabel->setWordWrap(true);
    QPalette palette = ErrorLabel->palette();
    palette.setColor(QPalette::WindowText, QColor(192, 0, 0));
    ErrorLabel->setPalette(palette);
    ErrorLabel->hide();
    OkButton = new QPushButton(QStringLiteral("&OK"), this);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    OkButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("&Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    // Enter always means OK, whichever button has the focus; Escape rejects.
    OkButton->setAutoDefault(false);
    CancelButton->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(NameLabel);
    layout->addWidget(ValueEdit);
    layout->addWidget(ErrorLabel);
    layout->addStretch();
    layout->addLayout(buttons);

    // accept is virtual, so this pointer to QDialog's version still calls the override here and
    // the reader is asked.
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TValEditForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormActivate();
}

void TValEditForm::accept() {
    if (ReadValue) {
        QString value;
        QString reason;
        // On refusal the base accept() is not reached, so exec() keeps running; the typed text
        // stays, selected, to be corrected or typed over.
        if (!ReadValue(ValueEdit->text(), value, reason)) {
            ErrorLabel->setText(reason);
            ErrorLabel->show();
            ValueEdit->setFocus();
            ValueEdit->selectAll();
            return;
        }
        // Must come before the base call, since the caller reads the field once exec() returns.
        ValueEdit->setText(value);
    }
    QDialog::accept();
}

// Clears the reason left by an earlier showing, as the same form can be opened again with its old
// label text.
void TValEditForm::FormActivate() {
    ErrorLabel->hide();
    OkButton->setFocus();
    ValueEdit->setFocus();
    ValueEdit->selectAll();
}
