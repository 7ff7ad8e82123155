/*
 * Follows a background run through its signals alone: Started shows the panel, Progress fills the
 * label, and Finished hides it.
 */
#include "ui/common/RunPanel.h"

#include "ui/common/BackgroundRun.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

TRunPanel::TRunPanel(TBackgroundRun& run, QWidget* parent)
    : QWidget(parent), ProgressLabel(new QLabel(this)),
      StopButton(new QPushButton(QStringLiteral("Stop"), this)) {
    setObjectName(QStringLiteral("RunPanel"));
    ProgressLabel->setObjectName(QStringLiteral("ProgressLabel"));
    StopButton->setObjectName(QStringLiteral("StopButton"));
    // Clicking Stop leaves the keyboard focus where it was.
    StopButton->setFocusPolicy(Qt::NoFocus);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ProgressLabel);
    layout->addWidget(StopButton);
    // A panel created during a run has missed Started, so it asks for the state once.
    setVisible(run.Busy());
    connect(&run, &TBackgroundRun::Started, this, &QWidget::show);
    connect(&run, &TBackgroundRun::Finished, this, [this] {
        hide();
        // Otherwise the next run would open with the old line until its first Progress.
        ProgressLabel->clear();
    });
    connect(&run, &TBackgroundRun::Progress, ProgressLabel, &QLabel::setText);
    connect(StopButton, &QPushButton::clicked, &run, &TBackgroundRun::RequestStop);
}
