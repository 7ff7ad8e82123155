/*
 * Forwards the core's messages and questions to handlers that touch widgets, running each through
 * CallOnWindowThread and turning the std::string arguments, read as UTF-8, into QString on the
 * way.
 */
#include "ui/common/QtUserInterface.h"

#include "ui/common/Dialogs.h"
#include "ui/common/Forms.h"

#include <QApplication>

#include <utility>

TQtUserInterface::TQtUserInterface(ChannelAnswer chooseChannel,
                                   std::function<void()> showSignalWindow)
    : m_ChooseChannel(std::move(chooseChannel)), m_ShowSignalWindow(std::move(showSignalWindow)) {}

void TQtUserInterface::ShowMessage(const std::string& text, const std::string& title) {
    // Capturing by reference is sound only because the call is waited for: text and title must
    // outlive the lambda.
    AppRunner().CallOnWindowThread([&] {
        Dialogs().Message(QApplication::activeWindow(), QString::fromStdString(title),
                          QString::fromStdString(text));
    });
}

void TQtUserInterface::ChooseChannel(const std::string& fileName, int channels, int& channel) {
    // The handler writes straight into the caller's channel, so the answer is there on return.
    AppRunner().CallOnWindowThread(
        [&] { m_ChooseChannel(QString::fromStdString(fileName), channels, channel); });
}

void TQtUserInterface::ShowSignalWindow() {
    AppRunner().CallOnWindowThread([this] { m_ShowSignalWindow(); });
}
