/*
 * Routes user interface calls through one process-wide pointer, which starts at a built-in console
 * object that has no channel to answer with.
 */
#include "platform/UserInterface.h"

#include <cstdio>

namespace {

// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
TConsoleUserInterface g_console;
IUserInterface* g_ui = &g_console;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

} // namespace

void TConsoleUserInterface::ShowMessage(const std::string& text, const std::string& title) {
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
}

void TConsoleUserInterface::ChooseChannel(const std::string&, int, int& channel) {
    if (m_Channel)
        channel = *m_Channel;
}

IUserInterface& UserInterface() {
    return *g_ui;
}

void SetUserInterface(IUserInterface* ui) {
    // Null falls back to the console object, so UserInterface() can dereference without a check.
    g_ui = ui != nullptr ? ui : &g_console;
}
