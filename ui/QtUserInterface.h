#pragma once
// The core's user-interface questions answered by the desktop program's
// windows: message boxes through Dialogs(), the channel question through
// ChannelForm and the signal window through DataPropForm (Forms.h).
#include "platform/UserInterface.h"

class TQtUserInterface : public IUserInterface {
public:
    void ShowMessage(const std::string& text, const std::string& title) override;
    void ChooseChannel(const std::string& fileName, int& channel) override;
    void ShowSignalWindow() override;
};
