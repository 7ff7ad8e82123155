#pragma once
// What the core asks of a user interface. The desktop program installs its
// Qt implementation at start-up; tondra-run installs a console one; the
// default writes messages to standard error and shows nothing.
//
// The interface is installed by the main thread before any run starts and
// only read while runs go on; an implementation says on which threads its
// calls may come (the desktop program's carries them to its window thread).
#include <string>

class IUserInterface {
public:
    virtual ~IUserInterface() = default;
    // A modal message box with one OK button.
    virtual void ShowMessage(const std::string& text, const std::string& title) = 0;
    // Asks which channel of a stereo file to take. `channel` holds the last
    // choice on entry (0 left, 1 right) and the new one on return; a question
    // closed without an answer leaves it unchanged.
    virtual void ChooseChannel(const std::string& fileName, int& channel) = 0;
    // Shows the signal properties window (not modal) and refreshes it from
    // the registry.
    virtual void ShowSignalWindow() = 0;
};

// The interface in use; never null.
IUserInterface& UserInterface();
// Installs an interface (null restores the default). The caller keeps
// ownership and must keep it alive while installed.
void SetUserInterface(IUserInterface* ui);
