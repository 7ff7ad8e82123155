/*
 * Builds the program's windows, ties them to the session and the user interface, and takes them
 * down again. The windows sit in global pointers, which the two callbacks read when called. Set-up
 * installs the user interface last, when the windows are built and placed; tear-down goes the
 * other way and starts by ending the run.
 */
#include "ui/Program.h"

#include "platform/UserInterface.h"
#include "ui/common/Forms.h"
#include "ui/common/OptionsForm.h"
#include "ui/common/ScreenFit.h"
#include "ui/common/Settings.h"
#include "ui/script/SourceForm.h"
#include "ui/script/ValEditForm.h"
#include "ui/signal/ChannelForm.h"
#include "ui/signal/SignalPlot.h"
#include "ui/signal/TndrProp.h"

TForms::TForms()
    : m_UserInterface(
          [](const QString& fileName, int channels, int& channel) {
              // The callbacks are created before any window, so the pointer is tested at each
              // call; without a form, channel keeps the value it came with.
              if (ChannelForm != nullptr)
                  ChannelForm->ChooseChannel(fileName, channels, channel);
          },
          [] {
              if (DataPropForm != nullptr)
                  DataPropForm->ShowWindow();
          }) {
    SetAppSession(&m_Session, &m_Run);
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
    const std::unique_ptr<QSettings> settings = OpenSettings();
    OptionsForm->LoadSettings(*settings);
    // At a first start the main window takes a good part of the screen.
    if (!RestoreWindowPlace(*settings, SourceForm))
        PlaceOnShareOfScreen(SourceForm, 60, 75);
    RestoreWindowPlace(*settings, DataPropForm);
    SetUserInterface(&m_UserInterface);
}

TForms::~TForms() {
    // A run can reach the forms through the user interface, so it has to end before either goes
    // away.
    m_Run.RequestStop();
    m_Run.WaitForEnd();
    SetUserInterface(nullptr);
    {
        // The forms must still exist here, as their state is what gets saved.
        const std::unique_ptr<QSettings> settings = OpenSettings();
        OptionsForm->SaveSettings(*settings);
        SaveWindowPlace(*settings, SourceForm);
        SaveWindowPlace(*settings, DataPropForm);
    }
    // Deleted in reverse order of creation, each pointer cleared to keep the callbacks' null tests
    // valid.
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
    SetAppSession(nullptr, nullptr);
}
