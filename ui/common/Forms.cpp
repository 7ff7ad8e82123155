#include "ui/common/Forms.h"

#include "platform/UserInterface.h"
#include "ui/common/OptionsForm.h"
#include "ui/common/QtUserInterface.h"
#include "ui/script/SourceForm.h"
#include "ui/script/ValEditForm.h"
#include "ui/signal/ChannelForm.h"
#include "ui/signal/SignalPlot.h"
#include "ui/signal/TndrProp.h"

// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
TSourceForm* SourceForm = nullptr;
TDataPropForm* DataPropForm = nullptr;
TOptionsForm* OptionsForm = nullptr;
TValEditForm* ValEditForm = nullptr;
TChannelForm* ChannelForm = nullptr;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

namespace {
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
TQtUserInterface g_userInterface;
TSession* g_pSession = nullptr;
TBackgroundRun* g_pRunner = nullptr;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)
} // namespace

TSession& AppSession() {
    return *g_pSession;
}

TBackgroundRun& AppRunner() {
    return *g_pRunner;
}

TForms::TForms() {
    g_pSession = &m_Session;
    g_pRunner = &m_Run;
    SourceForm = new TSourceForm;
    DataPropForm = new TDataPropForm;
    OptionsForm = new TOptionsForm;
    QObject::connect(OptionsForm, &TOptionsForm::FormatChanged, DataPropForm->Plot(),
                     &TSignalPlot::FormatsChanged);
    QObject::connect(OptionsForm, &TOptionsForm::StrictChanged, SourceForm,
                     &TSourceForm::RefreshHints);
    ValEditForm = new TValEditForm;
    ChannelForm = new TChannelForm;
    // Closing the main window ends the program even while others are open.
    DataPropForm->setAttribute(Qt::WA_QuitOnClose, false);
    OptionsForm->setAttribute(Qt::WA_QuitOnClose, false);
    SetUserInterface(&g_userInterface);
}

TForms::~TForms() {
    m_Run.RequestStop();
    m_Run.WaitForEnd();
    SetUserInterface(nullptr);
    delete ChannelForm;
    ChannelForm = nullptr;
    delete ValEditForm;
    ValEditForm = nullptr;
    delete OptionsForm;
    OptionsForm = nullptr;
    delete DataPropForm;
    DataPropForm = nullptr;
    delete SourceForm;
    SourceForm = nullptr;
    g_pRunner = nullptr;
    g_pSession = nullptr;
}
