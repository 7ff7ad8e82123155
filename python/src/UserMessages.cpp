/*
 * Collects message texts for the thread that causes them. One shared interface object serves the
 * threads, since it has no fields and its texts and channel are thread-local. BeginUserMessages
 * resets them before a call, and TakeUserMessages moves the text out afterwards.
 */
#include "UserMessages.h"

#include "platform/UserInterface.h"

namespace {

thread_local std::string t_Messages;
thread_local std::string t_Last;
thread_local int t_iChannel = 0;

class TUserMessages : public IUserInterface {
public:
    // A message repeated right after itself (the reader's and the
    // transfer's "Can not load") is kept once.
    void ShowMessage(const std::string& text, const std::string&) override {
        if (text == t_Last)
            return;
        t_Last = text;
        if (!t_Messages.empty())
            t_Messages += '\n';
        t_Messages += text;
    }
    void ChooseChannel(const std::string&, int, int& channel) override { channel = t_iChannel; }
    std::optional<int> NamedChannel() const override { return t_iChannel; }
    void ShowSignalWindow() override {}
};

} // namespace

void InstallUserMessages() {
    static TUserMessages ui;
    SetUserInterface(&ui);
}

void BeginUserMessages(int channel) {
    t_Messages.clear();
    // Otherwise a call failing with the same text as the previous one would leave no message.
    t_Last.clear();
    t_iChannel = channel;
}

std::string TakeUserMessages() {
    std::string messages;
    messages.swap(t_Messages);
    return messages;
}
