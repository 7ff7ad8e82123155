#pragma once
// What the core asks of a user interface. The desktop program installs its
// Qt implementation at start-up; tondra-run installs a console one that
// answers the channel question; the default is a console one that does not.
//
// The interface is installed by the main thread before any run starts and
// only read while runs go on; an implementation says on which threads its
// calls may come (the desktop program's carries them to its window thread).
#include <optional>
#include <string>

// The title of every box that reports a failure.
inline constexpr const char* kErrorTitle = "Error";

// The channel question's answer when the user cancelled the load.
inline constexpr int kChannelCancelled = -1;

class IUserInterface {
public:
    virtual ~IUserInterface() = default;
    // A modal message box with one OK button.
    virtual void ShowMessage(const std::string& text, const std::string& title) = 0;
    // Asks which channel of a file of `channels` (>= 2) channels to take.
    // `channel` holds the last choice on entry (0 .. channels - 1; for a
    // stereo file 0 left, 1 right) and the new one on return, or
    // kChannelCancelled when the user cancels the load; an interface that
    // does not answer leaves it unchanged.
    virtual void ChooseChannel(const std::string& fileName, int channels, int& channel) = 0;
    // The channel (0 ..) the user named before any file was read (a
    // command line's, a call's), which a file must have, also a file of one
    // channel; none when the user is asked once a file is open.
    virtual std::optional<int> NamedChannel() const { return std::nullopt; }
    // Shows the signal properties window (not modal) and refreshes it from
    // the registry.
    virtual void ShowSignalWindow() = 0;
};

// The console's interface: boxes go to standard error as "title: text", the
// channel question is answered with `channel` (or closed without an answer
// when there is none), and there is no signal window to show. Any thread.
class TConsoleUserInterface : public IUserInterface {
public:
    explicit TConsoleUserInterface(std::optional<int> channel = std::nullopt)
        : m_Channel(channel) {}
    void ShowMessage(const std::string& text, const std::string& title) override;
    void ChooseChannel(const std::string& fileName, int channels, int& channel) override;
    std::optional<int> NamedChannel() const override { return m_Channel; }
    void ShowSignalWindow() override {}

private:
    std::optional<int> m_Channel;
};

// The interface in use; never null.
IUserInterface& UserInterface();
// Installs an interface (null restores the default). The caller keeps
// ownership and must keep it alive while installed.
void SetUserInterface(IUserInterface* ui);
