#pragma once
// The core's user-interface questions answered by the desktop program's
// windows: message boxes through Dialogs(), the channel question through
// ChannelForm and the signal window through DataPropForm (Forms.h).
//
// Any thread: a call from the worker of a background run is carried to the
// window thread and waited for (the session is the window thread's for that
// time), so that a run's message boxes, channel question and !show appear
// in the order the script makes them.
#include "platform/UserInterface.h"

class TQtUserInterface : public IUserInterface {
public:
    void ShowMessage(const std::string& text, const std::string& title) override;
    void ChooseChannel(const std::string& fileName, int channels, int& channel) override;
    void ShowSignalWindow() override;
};
