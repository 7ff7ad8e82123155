#pragma once
// "Signal properties": the window that shows and edits one signal of the
// registry at a time. It is created second at start-up, after the main
// window, lives until the program ends and is shown without being modal by
// Signal/View and by the show command. For now it is an empty window.
#include <QWidget>

class TDataPropForm : public QWidget {
    Q_OBJECT
public:
    explicit TDataPropForm(QWidget* parent = nullptr);

    // Shows the window (not modal) in front of the others.
    void ShowWindow();
};
