#pragma once
// "Change value": a modal box that shows a name in NameLabel and lets the
// user edit one value text in ValueEdit. The caller sets both, and the
// Reader when the text must be read before the box may close, runs exec()
// and on QDialog::Accepted reads ValueEdit's text. OK with a Reader set asks
// it first: a text it refuses keeps the box open with the reason in
// ErrorLabel; one it reads is replaced by the value's text. Every time the
// box opens, the value field has the focus with its text selected and no
// reason is shown. Window thread only.
#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

class TValEditForm : public QDialog {
    Q_OBJECT
public:
    explicit TValEditForm(QWidget* parent = nullptr);

    // True with the value's text in `value`, or false with the reason.
    using Reader = std::function<bool(const QString& typed, QString& value, QString& reason)>;
    Reader ReadValue;

    QLabel* NameLabel;
    QLineEdit* ValueEdit;
    QLabel* ErrorLabel;
    QPushButton* OkButton;
    QPushButton* CancelButton;

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormActivate();
};
