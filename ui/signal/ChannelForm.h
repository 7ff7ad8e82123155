#pragma once
// "Channel to use": the modal question which channel of a wave file to
// load. A stereo file gets the Left and Right buttons, and the channel that
// was not taken last time is the default button, so a second stereo load
// offers the other one. A file of more channels gets the list of its
// channels with the one after the last choice selected, and an OK button.
// Cancel, or Escape, cancels the load.
// Window thread only (a background run reaches it through QtUserInterface).
#include <QDialog>

class QLineEdit;
class QListWidget;
class QPushButton;

class TChannelForm : public QDialog {
    Q_OBJECT
public:
    explicit TChannelForm(QWidget* parent = nullptr);

    // `channel` holds the last choice on entry (0 .. channels - 1; 0 left,
    // 1 right) and the answer on return, or kChannelCancelled when the box
    // was closed without one (Cancel, Escape).
    void ChooseChannel(const QString& fileName, int channels, int& channel);

    QLineEdit* FileEdit;
    QPushButton* LeftButton;
    QPushButton* RightButton;
    QListWidget* ChannelList;
    QPushButton* OkButton;
    QPushButton* CancelButton;

private slots:
    void LeftButtonClick();
    void RightButtonClick();
    void OkButtonClick();

private:
    void ShowStereo(int channel);
    void ShowList(int channels, int channel);

    int* m_pChannel = nullptr;
};
