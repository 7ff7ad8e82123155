#pragma once
// "Channel to use": the modal question which channel of a stereo wave file
// to load. ChooseChannel proposes, as the default button, the channel that
// was not taken last time, so a second stereo load offers the other one.
// Window thread only (a background run reaches it through QtUserInterface).
#include <QDialog>

class QLineEdit;
class QPushButton;

class TChannelForm : public QDialog {
    Q_OBJECT
public:
    explicit TChannelForm(QWidget* parent = nullptr);

    // `channel` holds the last choice on entry (0 left, 1 right) and the
    // answer on return; closing the box any other way leaves it unchanged.
    void ChooseChannel(const QString& fileName, int& channel);

    QLineEdit* FileEdit;
    QPushButton* LeftButton;
    QPushButton* RightButton;

private slots:
    void LeftButtonClick();
    void RightButtonClick();

private:
    int* m_pChannel = nullptr;
};
