/*
 * Wraps each question in a call that the background run carries to the window thread. The lambdas
 * may capture arguments by reference because CallOnWindowThread returns only after the call has
 * run.
 */
#include "ui/common/QtUserInterface.h"

#include "ui/common/Dialogs.h"
#include "ui/common/Forms.h"
#include "ui/script/SourceForm.h"
#include "ui/signal/ChannelForm.h"
#include "ui/signal/TndrProp.h"

#include <QApplication>

void TQtUserInterface::ShowMessage(const std::string& text, const std::string& title) {
    AppRunner().CallOnWindowThread([&] {
        // The active window is looked up inside the call, since widgets belong to the window
        // thread.
        Dialogs().Message(QApplication::activeWindow(), QString::fromStdString(title),
                          QString::fromStdString(text));
    });
}

void TQtUserInterface::ChooseChannel(const std::string& fileName, int channels, int& channel) {
    AppRunner().CallOnWindowThread([&] {
        // Without the form, `channel` keeps the caller's value.
        if (ChannelForm != nullptr)
            ChannelForm->ChooseChannel(QString::fromStdString(fileName), channels, channel);
    });
}

void TQtUserInterface::ShowSignalWindow() {
    AppRunner().CallOnWindowThread([] {
        if (DataPropForm != nullptr)
            DataPropForm->ShowWindow();
    });
}
