#pragma once
// The program's five forms, one global instance each, created at start-up
// in this order by TForms (ui/Program.h): SourceForm, DataPropForm,
// OptionsForm, ValEditForm, ChannelForm. The pointers are null before and
// after a TForms lives. TForms also owns the session the windows run their
// work in and the background run that works on it. Window thread only.
#include "script/Session.h"
#include "ui/common/BackgroundRun.h"

class TSourceForm;
class TDataPropForm;
class TOptionsForm;
class TValEditForm;
class TChannelForm;

// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
extern TSourceForm* SourceForm;
extern TDataPropForm* DataPropForm;
extern TOptionsForm* OptionsForm;
extern TValEditForm* ValEditForm;
extern TChannelForm* ChannelForm;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

// The session of the living TForms: its registry `DataManager`, its
// `FuncManager` and its variables are what the windows show and change.
TSession& AppSession();
// The background run of the living TForms: scripts, Exec and the wave files
// run there.
TBackgroundRun& AppRunner();
// TForms' session and run, or null for none.
void SetAppSession(TSession* session, TBackgroundRun* run);
