#pragma once
// The progress of a background run in a window's status bar: the progress
// line ("Statement 3 of 5, 42 %") and a Stop button. Shown only while a run
// is on; the button asks the run to stop. Window thread only.
#include <QWidget>

class QLabel;
class QPushButton;
class TBackgroundRun;

class TRunPanel : public QWidget {
    Q_OBJECT
public:
    TRunPanel(TBackgroundRun& run, QWidget* parent);

    QLabel* ProgressLabel;
    QPushButton* StopButton;
};
