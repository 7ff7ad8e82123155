/*
 * Arrow clicks and the Up and Down keys caught by the event filter both end in StepBy. It reads
 * the edit's text back, adds the step and hands the sum to SetPosition, which clamps it and writes
 * it out. The edit is thus the shared state, with m_iPosition as the fallback when its text is no
 * number.
 */
#include "ui/common/UpDown.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

TUpDown::TUpDown(QLineEdit* associate, int min, int max, int position, QWidget* parent)
    : QWidget(parent), m_pAssociate(associate), m_iMin(min), m_iMax(max), m_iPosition(min) {
    UpButton = new QToolButton(this);
    UpButton->setArrowType(Qt::UpArrow);
    UpButton->setAutoRepeat(true);
    DownButton = new QToolButton(this);
    DownButton->setArrowType(Qt::DownArrow);
    DownButton->setAutoRepeat(true);
    // Two half-height arrows beside the edit, as tall as the edit together.
    int height = m_pAssociate->sizeHint().height();
    for (QToolButton* button : {UpButton, DownButton}) {
        // A click on an arrow leaves the keyboard focus where it was, so typing in the edit can go
        // on.
        button->setFocusPolicy(Qt::NoFocus);
        button->setFixedSize(16, height / 2);
    }
    setFixedSize(16, 2 * (height / 2));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(UpButton);
    layout->addWidget(DownButton);

    connect(UpButton, &QToolButton::clicked, this, [this] { StepBy(1); });
    connect(DownButton, &QToolButton::clicked, this, [this] { StepBy(-1); });
    m_pAssociate->installEventFilter(this);
    SetPosition(position);
}

void TUpDown::SetPosition(int position) {
    m_iPosition = std::clamp(position, m_iMin, m_iMax);
    m_pAssociate->setText(QString::number(m_iPosition));
}

void TUpDown::StepBy(int steps) {
    emit Changing();
    bool ok = false;
    int typed = m_pAssociate->text().trimmed().toInt(&ok);
    // The typed number is clamped before the step is added. With a range of 0 to 10 and "50"
    // typed, a step of -1 gives 9; clamping only the sum of 49 would give 10.
    SetPosition((ok ? std::clamp(typed, m_iMin, m_iMax) : m_iPosition) + steps);
    emit Clicked();
}

void TUpDown::SetMax(int max) {
    m_iMax = std::max(max, m_iMin);
    // The position can now differ from the text: with 8 shown and a new maximum of 5 it becomes 5,
    // while the edit shows 8 until the next step.
    m_iPosition = std::clamp(m_iPosition, m_iMin, m_iMax);
}

bool TUpDown::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_pAssociate && m_bAttached && event->type() == QEvent::KeyPress) {
        int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            StepBy(key == Qt::Key_Up ? 1 : -1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
