/*
 * Passes the core's requests to the program's windows, each through CallOnWindowThread, since Qt
 * widgets may be used on the main thread only. The lambdas that take arguments hold them by
 * reference, so they must have run before the call returns.
 */
#include "ui/QtUserInterface.h"

#include "ui/ChannelForm.h"
#include "ui/Dialogs.h"
#include "ui/Forms.h"
#include "ui/SourceForm.h"
#include "ui/TndrProp.h"

#include <QApplication>

void TQtUserInterface::ShowMessage(const std::string& text, const std::string& title) {
    AppRunner().CallOnWindowThread([&] {
        Dialogs().Message(QApplication::activeWindow(), QString::fromStdString(title),
                          QString::fromStdString(text));
    });
}

void TQtUserInterface::ChooseChannel(const std::string& fileName, int channels, int& channel) {
    AppRunner().CallOnWindowThread([&] {
        if (ChannelForm != nullptr)
            ChannelForm->ChooseChannel(QString::fromStdString(fileName), channels, channel);
    });
}

void TQtUserInterface::ShowSignalWindow() {
    AppRunner().CallOnWindowThread([] {
        // Without the form the request is dropped.
        if (DataPropForm != nullptr)
            DataPropForm->ShowWindow();
    });
}
