#pragma once
// The core's user-interface questions answered by the desktop program's
// windows: message boxes through Dialogs(), the channel question and the
// signal window through the answers the program gives (ui/Program.h: the
// channel form and the signal window), so that this room needs neither
// window.
//
// Any thread: a call from the worker of a background run is carried to the
// window thread and waited for (the session is the window thread's for that
// time), so that a run's message boxes, channel question and !show appear
// in the order the script makes them. The answers run on the window thread.
#include "platform/UserInterface.h"

#include <QString>

#include <functional>

class TQtUserInterface : public IUserInterface {
public:
    using ChannelAnswer = std::function<void(const QString& fileName, int channels, int& channel)>;
    TQtUserInterface(ChannelAnswer chooseChannel, std::function<void()> showSignalWindow);

    void ShowMessage(const std::string& text, const std::string& title) override;
    void ChooseChannel(const std::string& fileName, int channels, int& channel) override;
    void ShowSignalWindow() override;

private:
    ChannelAnswer m_ChooseChannel;
    std::function<void()> m_ShowSignalWindow;
};
