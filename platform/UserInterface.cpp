#include "platform/UserInterface.h"

#include <cstdio>

namespace {

class ConsoleInterface : public IUserInterface {
public:
    void ShowMessage(const std::string& text, const std::string& title) override {
        std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
    }
    void ChooseChannel(const std::string&, int&) override {}
    void ShowSignalWindow() override {}
};

ConsoleInterface g_console;
IUserInterface* g_ui = &g_console;

} // namespace

IUserInterface& UserInterface() {
    return *g_ui;
}

void SetUserInterface(IUserInterface* ui) {
    g_ui = ui != nullptr ? ui : &g_console;
}
