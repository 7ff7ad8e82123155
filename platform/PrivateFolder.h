#pragma once
// The folder of the program's own state ($XDG_STATE_HOME/tondra, by default
// ~/.local/state/tondra) and the rule for every folder of private state in
// it: a real folder (no link) of this user that no one else may write. Any
// thread.
#include <string>

// $XDG_STATE_HOME/tondra (an absolute $XDG_STATE_HOME), else
// $HOME/.local/state/tondra; empty when neither gives an absolute path.
std::string StateFolder();

// Why `folder` may not hold private state ("belongs to another user", "may
// be written by other users", "is not a folder but a link or a file", or
// the system's reason), or empty when it may. With `create`, the folder is
// made first (0700; its missing parents as an ordinary mkdir makes them). A
// folder of ours that others may only read or enter is made 0700.
std::string PrivateFolderRefusal(const std::string& folder, bool create);
