#pragma once
// An up-down spinner attached to an edit: its arrows (and the Up and Down
// keys in the edit) step a position within [min, max] and write it into the
// edit. A step starts from the number in the edit when it holds one, so
// typing and spinning agree. Changing is sent before a step, Clicked after
// it. While detached, the edit's Up and Down keys are left to the edit.
// Window thread only.
#include <QWidget>

class QLineEdit;
class QToolButton;

class TUpDown : public QWidget {
    Q_OBJECT
public:
    TUpDown(QLineEdit* associate, int min, int max, int position, QWidget* parent = nullptr);

    int Position() const { return m_iPosition; }
    void SetPosition(int position);
    void StepBy(int steps);
    // A new upper bound (at least the lower one); the edit's text stays.
    void SetMax(int max);
    void SetAttached(bool attached) { m_bAttached = attached; }

    QToolButton* UpButton;
    QToolButton* DownButton;

signals:
    void Changing();
    void Clicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* m_pAssociate;
    int m_iMin;
    int m_iMax;
    int m_iPosition;
    bool m_bAttached = true;
};
