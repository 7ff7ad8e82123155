#include "platform/UserInterface.h"

#include <cstdio>

namespace {

TConsoleUserInterface g_console;
IUserInterface* g_ui = &g_console;

} // namespace

void TConsoleUserInterface::ShowMessage(const std::string& text, const std::string& title) {
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
}

void TConsoleUserInterface::ChooseChannel(const std::string&, int& channel) {
    if (m_Channel)
        channel = *m_Channel;
}

IUserInterface& UserInterface() {
    return *g_ui;
}

void SetUserInterface(IUserInterface* ui) {
    g_ui = ui != nullptr ? ui : &g_console;
}
