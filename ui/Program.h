#pragma once
// The desktop program's forms (ui/common/Forms.h) built from both windows'
// rooms: TForms creates the five forms in the start-up order, shows none of
// them, and installs the Qt answers to the core's user-interface questions
// (the channel question through ChannelForm, the signal window through
// DataPropForm). It restores the Options and the two windows' places kept
// from the last start (ui/common/Settings.h); the destructor stops a run
// that is still on and waits for it, uninstalls the answers, keeps the
// Options and the places of the windows that were shown, and destroys the
// forms in reverse order.
// Window thread only.
#include "script/Session.h"
#include "ui/common/BackgroundRun.h"
#include "ui/common/QtUserInterface.h"

class TForms {
public:
    TForms();
    ~TForms();
    TForms(const TForms&) = delete;
    TForms& operator=(const TForms&) = delete;

private:
    // Built before the forms and destroyed after them.
    TSession m_Session;
    TBackgroundRun m_Run{m_Session};
    TQtUserInterface m_UserInterface;
};
