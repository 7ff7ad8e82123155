#pragma once
// The user interface the module installs: what the core would show in a
// message box is kept for the thread that caused it, so that the call that
// failed raises it as its exception text; the channel question of a stereo
// file is answered by the channel that call asked for, which a file of one
// channel must have too. Nothing is shown.
//
// Any thread may call these; each thread sees its own messages and channel.
#include <string>

// Installs the interface; once, when the module is imported.
void InstallUserMessages();

// Forgets the calling thread's messages and sets the channel (0 left, 1
// right) that its next stereo file gives.
void BeginUserMessages(int channel = 0);
// The messages since BeginUserMessages, one per line, without a final line
// break.
std::string TakeUserMessages();
