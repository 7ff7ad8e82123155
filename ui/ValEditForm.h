#pragma once
// "Change value": a modal box that shows a name in NameLabel and lets the
// user edit one value text in ValueEdit. The caller sets both, runs exec()
// and on QDialog::Accepted reads ValueEdit's text; the box neither parses nor
// checks it. Every time the box opens, the value field has the focus with its
// text selected. Window thread only.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TValEditForm : public QDialog {
    Q_OBJECT
public:
    explicit TValEditForm(QWidget* parent = nullptr);

    QLabel* NameLabel;
    QLineEdit* ValueEdit;
    QPushButton* OkButton;
    QPushButton* CancelButton;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormActivate();
};
